# The stand-in host's loader, calling the MEX module, prints the values
# the command-line tool prints for the same sample and options: the module's
# gateway and the tool's plain call (--support none) reach the same
# estimate. (The positions are compared where both know them: the loader
# prints i/nBins, the tool the point at which the piece was evaluated, which
# differs for an nBins that is not a power of two.)
# Arguments: LOADER, TOOL, WORK (a scratch directory); EMULATOR, what runs
# the two programs in a cross build, its words separated by '|'.
string(REPLACE "|" ";" emulator "${EMULATOR}")
file(MAKE_DIRECTORY "${WORK}")
set(sample "")
foreach(i RANGE 0 299)
  math(EXPR square "(${i} * 2 + 1) * (${i} * 2 + 1)")
  # ((2i + 1) / 600)^2 to 7 decimals (truncated): ascending inside (0, 1).
  math(EXPR scaled "${square} * 10000000 / 360000")
  string(LENGTH "${scaled}" length)
  math(EXPR padLength "7 - ${length}")
  if(padLength GREATER 0)
    string(REPEAT "0" ${padLength} pad)
    set(scaled "${pad}${scaled}")
  endif()
  string(APPEND sample "0.${scaled}\n")
endforeach()
file(WRITE "${WORK}/sample.txt" "${sample}")

foreach(options "" "--bins;100" "--penalty;0;--max-order;3" "--bins;64;--penalty;2.5")
  execute_process(COMMAND ${emulator} "${LOADER}" ${options} "${WORK}/sample.txt"
    RESULT_VARIABLE loaderResult OUTPUT_VARIABLE loaderOut ERROR_VARIABLE loaderErr)
  execute_process(COMMAND ${emulator} "${TOOL}" --support none ${options} "${WORK}/sample.txt"
    RESULT_VARIABLE toolResult OUTPUT_VARIABLE toolOut ERROR_VARIABLE toolErr)
  string(REPLACE "\r\n" "\n" loaderOut "${loaderOut}")  # Windows programs' text mode
  string(REPLACE "\r\n" "\n" toolOut "${toolOut}")
  if(NOT loaderResult EQUAL 0 OR NOT toolResult EQUAL 0)
    message(FATAL_ERROR "options '${options}': loader ${loaderResult} (${loaderErr}), tool ${toolResult} (${toolErr})")
  endif()
  if(loaderOut STREQUAL "")
    message(FATAL_ERROR "options '${options}': the loader printed nothing")
  endif()
  string(REGEX REPLACE "[^ \n]+ ([^\n]*\n)" "\\1" loaderValues "${loaderOut}")
  string(REGEX REPLACE "[^ \n]+ ([^\n]*\n)" "\\1" toolValues "${toolOut}")
  if(NOT loaderValues STREQUAL toolValues)
    message(FATAL_ERROR "options '${options}': the loader and the tool print different values")
  endif()
  if(NOT options MATCHES "--bins" AND NOT loaderOut STREQUAL toolOut)
    message(FATAL_ERROR "options '${options}': the loader and the tool differ")
  endif()
endforeach()

# An error that ends the call reaches the loader's caller with the module's message.
execute_process(COMMAND ${emulator} "${LOADER}" --penalty -1 "${WORK}/sample.txt"
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(REPLACE "\r\n" "\n" err "${err}")
if(result EQUAL 0 OR NOT err STREQUAL "Error using pwPolyDensity\nThe penalty must be positive.\n")
  message(FATAL_ERROR "negative penalty: status ${result}, stderr '${err}'")
endif()

# The loader reads as the tool does, but passes 'nan' and 'inf' on to the
# module, which accepts them: an estimate, not a reading error.
file(WRITE "${WORK}/with_nan.txt" "# a NaN among the values\n0.25\nnan\n0.75\n")
execute_process(COMMAND ${emulator} "${LOADER}" --bins 2 "${WORK}/with_nan.txt"
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(REPLACE "\r\n" "\n" out "${out}")
if(NOT result EQUAL 0 OR NOT out MATCHES "^0 [^\n]+\n0.5 [^\n]+\n$" OR NOT err STREQUAL "")
  message(FATAL_ERROR "NaN data through the loader: status ${result}, stdout '${out}', stderr '${err}'")
endif()
execute_process(COMMAND ${emulator} "${TOOL}" --bins 2 "${WORK}/with_nan.txt"
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT result EQUAL 2 OR NOT err MATCHES "line 3: not a finite number: 'nan'")
  message(FATAL_ERROR "NaN data through the tool: status ${result}, stderr '${err}'")
endif()
