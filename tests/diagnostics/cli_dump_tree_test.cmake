# Runs pwpoly-density on left_heavy_sample.txt as it is (--support none),
# with one point, no penalty and one order per piece: the root splits into
# [0, 0.5] (8 observations, constant 16) and [0.5, 1] (1 observation,
# constant 2), and the one output point, which the right half receives at its
# lower end 0.5, is 2 * (1.0 / 9).
# Invoked as: cmake -DTOOL=<pwpoly-density> [-DEMULATOR=<words|separated|by|bars>]
#   -P cli_dump_tree_test.cmake (EMULATOR runs the tool in a cross build)
string(REPLACE "|" ";" emulator "${EMULATOR}")
set(sample ${CMAKE_CURRENT_LIST_DIR}/left_heavy_sample.txt)
set(arguments --support none --bins 1 --penalty 0 --max-order 1)

execute_process(COMMAND ${emulator} ${TOOL} --dump-tree ${arguments} ${sample}
  RESULT_VARIABLE status OUTPUT_VARIABLE estimate ERROR_VARIABLE dump)
execute_process(COMMAND ${emulator} ${TOOL} ${arguments} ${sample}
  RESULT_VARIABLE plainStatus OUTPUT_VARIABLE plainEstimate ERROR_VARIABLE plainDump)

foreach(text estimate dump plainEstimate plainDump)
  string(REPLACE "\r\n" "\n" ${text} "${${text}}")  # Windows programs' text mode
endforeach()

string(ASCII 9 tab)
string(CONCAT expectedDump
  "Interval [0.000000,0.500000], polynomial order = 1\n"
  "${tab}Chebyshev polynomial coefficients:${tab}16.000000${tab}\n"
  "Interval [0.500000,1.000000], polynomial order = 1\n"
  "${tab}Chebyshev polynomial coefficients:${tab}2.000000${tab}\n")
set(expectedEstimate "0.5 0.22222222222222221\n")

set(failures "")
if(NOT status EQUAL 0)
  string(APPEND failures "--dump-tree run exited with '${status}'\n")
endif()
if(NOT dump STREQUAL expectedDump)
  string(APPEND failures "standard error with --dump-tree:\n[${dump}]\nexpected:\n[${expectedDump}]\n")
endif()
if(NOT estimate STREQUAL expectedEstimate)
  string(APPEND failures "standard output with --dump-tree:\n[${estimate}]\nexpected:\n[${expectedEstimate}]\n")
endif()
if(NOT plainStatus EQUAL 0 OR NOT plainEstimate STREQUAL expectedEstimate)
  string(APPEND failures "run without --dump-tree: status '${plainStatus}', output [${plainEstimate}]\n")
endif()
if(NOT plainDump STREQUAL "")
  string(APPEND failures "run without --dump-tree printed to standard error:\n[${plainDump}]\n")
endif()
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
