# Configures throwaway builds of the whole project with user flags:
#   cmake -DSOURCE_DIR=... -DWORK_DIR=... -DC_COMPILER=... -DCXX_COMPILER=...
#         -P configure_with_user_flags_test.cmake
# 1. Flags that change the arithmetic stop the configure, naming the flag,
#    in the compile flags and in the linker flags.
# 2. Other flags are kept, ahead of the fixed ones, for C and C++; a Release
#    build type adds neither -O3 nor -DNDEBUG; per-configuration flags given
#    by the user are reported as unused.
set(failures "")

function(configure_project dir result_var output_var)
  file(REMOVE_RECURSE ${dir})
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${dir}
      -DCMAKE_C_COMPILER=${C_COMPILER} -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
      -DPWPOLY_BUILD_TESTS=OFF -DPWPOLY_BUILD_OCTAVE=OFF -DPWPOLY_BUILD_BENCHMARKS=OFF
      -DPWPOLY_BUILD_FUZZERS=OFF -DPWPOLY_BUILD_FUZZ_REPLAY=OFF ${ARGN}
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(${result_var} ${result} PARENT_SCOPE)
  set(${output_var} "${out}${err}" PARENT_SCOPE)
endfunction()

# Refused: the variable, the flag, and the start of the reason.
foreach(refused
    "CMAKE_CXX_FLAGS|-O2 -ffast-math|-ffast-math lets the compiler reorder"
    "CMAKE_C_FLAGS|-march=native|-march=native picks instructions for this machine only"
    "CMAKE_SHARED_LINKER_FLAGS|-Ofast|-Ofast lets the compiler reorder")
  string(REPLACE "|" ";" parts "${refused}")
  list(GET parts 0 variable)
  list(GET parts 1 flags)
  list(GET parts 2 reason)
  configure_project(${WORK_DIR}/refused result output "-D${variable}=${flags}")
  string(REGEX REPLACE "[ \t\r\n]+" " " output "${output}")
  if(result EQUAL 0)
    string(APPEND failures "\n  ${variable}=${flags}: the configure succeeded")
  elseif(NOT output MATCHES "${variable} holds a flag that changes the floating-point arithmetic: ${reason}")
    string(APPEND failures "\n  ${variable}=${flags}: the configure failed without the reason:\n${output}")
  endif()
endforeach()

# Accepted and kept.
configure_project(${WORK_DIR}/accepted result output
  -DCMAKE_BUILD_TYPE=Release
  "-DCMAKE_CXX_FLAGS=-DPWPOLY_USER_CXX_PROBE -O0"
  "-DCMAKE_C_FLAGS=-DPWPOLY_USER_C_PROBE"
  "-DCMAKE_CXX_FLAGS_RELEASE=-DPWPOLY_USER_RELEASE_PROBE")
string(REGEX REPLACE "[ \t\r\n]+" " " output "${output}")
if(NOT result EQUAL 0)
  string(APPEND failures "\n  the configure with accepted flags failed:\n${output}")
else()
  if(NOT output MATCHES "CMAKE_CXX_FLAGS_RELEASE \\(-DPWPOLY_USER_RELEASE_PROBE\\) is not used")
    string(APPEND failures "\n  no word that CMAKE_CXX_FLAGS_RELEASE is not used")
  endif()
  file(READ ${WORK_DIR}/accepted/compile_commands.json commands)
  # One compile line of the estimator (C++) and the version unit (C).
  foreach(probe "PWPOLY_USER_CXX_PROBE -O0 .* -O2 -ffp-contract=off[^\n]*interval_tree\\.cpp"
                "PWPOLY_USER_C_PROBE .* -O2 -ffp-contract=off[^\n]*mexversion\\.c")
    if(NOT commands MATCHES "${probe}")
      string(APPEND failures "\n  no compile line matches '${probe}'")
    endif()
  endforeach()
  foreach(dropped "-O3" "-DNDEBUG" "PWPOLY_USER_RELEASE_PROBE")
    string(FIND "${commands}" "${dropped}" at)
    if(NOT at EQUAL -1)
      string(APPEND failures "\n  a compile line holds ${dropped}")
    endif()
  endforeach()
endif()

file(REMOVE_RECURSE ${WORK_DIR})
if(failures)
  message(FATAL_ERROR "configure with user flags:${failures}")
endif()
