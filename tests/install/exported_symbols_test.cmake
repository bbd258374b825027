# cmake -P exported_symbols_test.cmake -DNM=... -DLIBRARY=... -DHEADERS=a.h;b.h:
# the shared library defines exactly the functions its headers declare
# PWPOLY_API in its dynamic symbol table, nothing of the C++ standard library
# or of the estimator's internals.
execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY}
  RESULT_VARIABLE status OUTPUT_VARIABLE listing ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} -D --defined-only ${LIBRARY} failed: ${err}")
endif()
set(exported "")
string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
  # "address type name", the name possibly with a symbol version.
  if(line MATCHES "^[0-9a-fA-F]* *[A-Za-z] ([^ ]+)$")
    list(APPEND exported "${CMAKE_MATCH_1}")
  endif()
endforeach()
list(SORT exported)
include(${CMAKE_CURRENT_LIST_DIR}/../header_functions.cmake)
pwpoly_header_functions(expected ${HEADERS})
if(NOT exported STREQUAL expected)
  message(FATAL_ERROR "${LIBRARY} exports\n  ${exported}\ninstead of\n  ${expected}\n\n${listing}")
endif()
message(STATUS "${LIBRARY} exports ${exported}")
