# Calls the debug module (pwPolyDensity_debug.mexa64, built with
# PWPOLY_DEBUG_TREE_DUMP=ON) from the stand-in host on two observations in
# [0, 0.25] with nBins 2, penalty 0 and one order per node. The tree has five
# nodes: [0, 1] and [0, 0.5] hold both observations, [0, 0.25] too, and
# [0.25, 0.5] and [0.5, 1] are empty. Every node keeps its constant
# n / (R - L) (a split with an empty half never wins), with likelihood
# -n ln(n / (R - L)); the empty nodes' likelihood is NaN, which the platform
# prints as "nan" or "-nan". The host prints the dump on standard output
# during the call, then the estimate: the root's constant 2 over 2 observations.
# Invoked as: cmake -DHOST=<pwpoly-standin-host> -DMODULE=<debug module> -P ...
# (with -DEMULATOR=<words|separated|by|bars> in a cross build, which runs HOST)
string(REPLACE "|" ";" emulator "${EMULATOR}")
set(sample ${CMAKE_CURRENT_LIST_DIR}/two_low_observations.txt)
execute_process(
  COMMAND ${emulator} ${HOST} --module ${MODULE} --bins 2 --penalty 0 --max-order 1 ${sample}
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)

string(REPLACE "\r\n" "\n" output "${output}")  # Windows programs' text mode
string(ASCII 9 tab)
string(REGEX REPLACE "${tab}-?nan\n" "${tab}NaN\n" normalised "${output}")
string(CONCAT expected
  "\nLevel = 0, nObs = 2, left interval = 0.000000, right interval = 1.000000\n"
  "${tab}maxPolyOrder = 1, optPolyOrder = 1\n"
  "1 order poly coeffs:${tab}${tab}2.000000\n"
  "Likelihoods\n"
  "${tab}-1.386294\n"
  "\nLevel = 1, nObs = 2, left interval = 0.000000, right interval = 0.500000\n"
  "${tab}maxPolyOrder = 1, optPolyOrder = 1\n"
  "1 order poly coeffs:${tab}${tab}4.000000\n"
  "Likelihoods\n"
  "${tab}-2.772589\n"
  "\nLevel = 2, nObs = 2, left interval = 0.000000, right interval = 0.250000\n"
  "${tab}maxPolyOrder = 1, optPolyOrder = 1\n"
  "1 order poly coeffs:${tab}${tab}8.000000\n"
  "Likelihoods\n"
  "${tab}-4.158883\n"
  "\nLevel = 2, nObs = 0, left interval = 0.250000, right interval = 0.500000\n"
  "${tab}maxPolyOrder = 1, optPolyOrder = 1\n"
  "1 order poly coeffs:${tab}${tab}0.000000\n"
  "Likelihoods\n"
  "${tab}NaN\n"
  "\nLevel = 1, nObs = 0, left interval = 0.500000, right interval = 1.000000\n"
  "${tab}maxPolyOrder = 1, optPolyOrder = 1\n"
  "1 order poly coeffs:${tab}${tab}0.000000\n"
  "Likelihoods\n"
  "${tab}NaN\n"
  "0 1\n"
  "0.5 1\n")

if(NOT status EQUAL 0 OR NOT errors STREQUAL "" OR NOT normalised STREQUAL expected)
  message(FATAL_ERROR "status '${status}', standard error [${errors}]\n"
                      "standard output (NaN normalised):\n[${normalised}]\nexpected:\n[${expected}]")
endif()
