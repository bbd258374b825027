# The stand-in host's loader, calling the MEX module, prints exactly what
# the command-line tool prints for the same sample and options: the module's
# gateway and the tool's direct call reach the same estimate.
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
  execute_process(COMMAND ${emulator} "${TOOL}" ${options} "${WORK}/sample.txt"
    RESULT_VARIABLE toolResult OUTPUT_VARIABLE toolOut ERROR_VARIABLE toolErr)
  string(REPLACE "\r\n" "\n" loaderOut "${loaderOut}")  # Windows programs' text mode
  string(REPLACE "\r\n" "\n" toolOut "${toolOut}")
  if(NOT loaderResult EQUAL 0 OR NOT toolResult EQUAL 0)
    message(FATAL_ERROR "options '${options}': loader ${loaderResult} (${loaderErr}), tool ${toolResult} (${toolErr})")
  endif()
  if(loaderOut STREQUAL "")
    message(FATAL_ERROR "options '${options}': the loader printed nothing")
  endif()
  if(NOT loaderOut STREQUAL toolOut)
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
