# The package's Makefile without a C++17 compiler: one line that names what
# is missing, before anything is compiled.
#   cmake -DMAKEFILE=<octave/package/Makefile> -DWORK=<dir> -P package_without_compiler.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
configure_file(${MAKEFILE} ${WORK}/Makefile COPYONLY)
file(WRITE ${WORK}/flags.mk "")
# mkoctfile -p CXX answers with a compiler that is not there.
file(WRITE ${WORK}/mkoctfile "#!/bin/sh\necho no-such-c++-compiler\n")
execute_process(COMMAND chmod +x ${WORK}/mkoctfile)
execute_process(COMMAND make --no-print-directory -C ${WORK} MKOCTFILE=${WORK}/mkoctfile
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(status EQUAL 0)
  message(FATAL_ERROR "make succeeded without a compiler")
endif()
string(REGEX MATCHALL "\n" lines "${err}")
list(LENGTH lines count)
if(NOT err MATCHES "pwpolydensity needs a C\\+\\+17 compiler .*'no-such-c\\+\\+-compiler'" OR count GREATER 2
   OR NOT out STREQUAL "")
  message(FATAL_ERROR "expected one line naming the missing compiler, got:\n${out}${err}")
endif()
