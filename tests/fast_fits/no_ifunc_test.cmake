# The library binds every kernel at link time: no ifunc symbol (a resolver
# runs while the library loads, before a sanitizer's run time is up, and a
# ThreadSanitizer build crashes there).
# Invoked as: cmake -DREADELF=<readelf> -DLIBRARY=<libpwpolydensity.so> -P no_ifunc_test.cmake
execute_process(COMMAND ${READELF} --syms --wide ${LIBRARY}
  RESULT_VARIABLE status OUTPUT_VARIABLE symbols ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${READELF} failed on ${LIBRARY}: ${errors}")
endif()
if(NOT symbols MATCHES "computeDensity")
  message(FATAL_ERROR "no symbol table read from ${LIBRARY}")
endif()
string(REGEX MATCHALL "[^\n]* IFUNC [^\n]*" ifuncs "${symbols}")
if(ifuncs)
  string(REPLACE ";" "\n" ifuncs "${ifuncs}")
  message(FATAL_ERROR "ifunc symbols in ${LIBRARY}:\n${ifuncs}")
endif()
