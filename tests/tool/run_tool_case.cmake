# Runs the case CASE of tool_cases.cmake and checks its exit status, standard
# output and standard error.
# Arguments: TOOL, CASE, SOURCE (the source tree), WORK (a scratch directory),
# PROJECT_VERSION.
#
# A case's keys:
#   SETUP    a shell command run to its end before the tool starts (files
#            the tool reads go in $WORK)
#   INPUT    a shell command whose output is the tool's standard input
#            (none: standard input is empty); $SOURCE is the source tree;
#            it runs beside the tool, so it must not make the tool's files
#   ARGS     the tool's arguments, as shell words
#   LIMIT    ulimit -v for the tool, in KiB
#   STATUS   the expected exit status
#   STDOUT   a regular expression that the whole standard output must match
#   STDERR   the same for standard error
#   SAME_AS  a shell command whose output the tool's standard output must
#            equal byte for byte; $TOOL is the tool
set(found FALSE)

function(pwpoly_tool_case name)
  if(NOT name STREQUAL CASE)
    return()
  endif()
  set(found TRUE PARENT_SCOPE)
  cmake_parse_arguments(C "" "SETUP;INPUT;ARGS;LIMIT;STATUS;STDOUT;STDERR;SAME_AS" "" ${ARGN})
  if(C_UNPARSED_ARGUMENTS OR NOT DEFINED C_STATUS)
    message(FATAL_ERROR "${CASE}: no STATUS, or stray words (a ';' in a value?): ${C_UNPARSED_ARGUMENTS}")
  endif()
  file(REMOVE_RECURSE "${WORK}")
  file(MAKE_DIRECTORY "${WORK}")
  set(limit "")
  if(C_LIMIT)
    set(limit "ulimit -v ${C_LIMIT} && ")
  endif()
  # The tool's own status, not the pipeline's; the input's complaints (yes
  # on a closed pipe) are no part of the tool's standard error.
  set(setup "")
  if(DEFINED C_SETUP)
    set(setup "{ ${C_SETUP}; } && ")
  endif()
  set(run "${setup}${limit}\"$TOOL\" ${C_ARGS}; echo $? > \"$WORK/status\"")
  if(DEFINED C_INPUT)
    set(script "{ ${C_INPUT}; } 2>/dev/null | { ${run}; }")
  else()
    set(script "{ ${run}; } < /dev/null")
  endif()
  execute_process(COMMAND env "TOOL=${TOOL}" "SOURCE=${SOURCE}" "WORK=${WORK}" sh -c "${script}"
    OUTPUT_VARIABLE out ERROR_VARIABLE err)
  file(READ "${WORK}/status" status)
  string(STRIP "${status}" status)

  set(failures "")
  if(NOT status STREQUAL C_STATUS)
    string(APPEND failures "exit status ${status}, expected ${C_STATUS}\n")
  endif()
  foreach(stream STDOUT STDERR)
    set(text "${out}")
    if(stream STREQUAL STDERR)
      set(text "${err}")
    endif()
    if(DEFINED C_${stream} AND NOT text MATCHES "${C_${stream}}")
      string(SUBSTRING "${text}" 0 2000 shown)
      string(APPEND failures "${stream} [${shown}] does not match [${C_${stream}}]\n")
    endif()
  endforeach()
  if(DEFINED C_SAME_AS)
    execute_process(COMMAND env "TOOL=${TOOL}" "SOURCE=${SOURCE}" "WORK=${WORK}" sh -c "${C_SAME_AS}"
      OUTPUT_VARIABLE expected ERROR_VARIABLE expectedErr RESULT_VARIABLE expectedStatus)
    if(expected STREQUAL "")
      string(APPEND failures "the reference [${C_SAME_AS}] printed nothing (${expectedStatus}: ${expectedErr})\n")
    elseif(NOT out STREQUAL expected)
      string(SUBSTRING "${out}" 0 2000 shown)
      string(SUBSTRING "${expected}" 0 2000 shownExpected)
      string(APPEND failures "STDOUT [${shown}...]\ndiffers from [${C_SAME_AS}]: [${shownExpected}...]\n")
    endif()
  endif()
  if(failures)
    message(FATAL_ERROR "${CASE} (${C_ARGS}):\n${failures}")
  endif()
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/tool_cases.cmake)
if(NOT found)
  message(FATAL_ERROR "no case named ${CASE}")
endif()
