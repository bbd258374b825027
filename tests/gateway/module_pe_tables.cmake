# What the Windows module exports and imports, as `objdump -p` reads its PE
# tables: the one entry point _mexFunction (no mexVersion on Windows); from
# the host's libmx.dll the three operations under their _700 names and the
# rest plainly, from libmex.dll the error operation; no MAT-file library, and
# no DLL of the C or C++ runtime, which is linked in.
# With KIND=library, the same for libpwpolydensity.dll: the C interface only,
# the functions the headers HEADERS declare.
# Arguments: OBJDUMP, MODULE (the DLL to read), KIND (module or library),
# HEADERS (for library).
cmake_policy(VERSION 3.16)
execute_process(COMMAND "${OBJDUMP}" -p "${MODULE}"
  RESULT_VARIABLE result OUTPUT_VARIABLE text ERROR_VARIABLE err)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${MODULE}: ${err}")
endif()
string(REPLACE "\r" "" text "${text}")
string(REPLACE "\n" ";" lines "${text}")

set(exports "")
set(section "")
set(library "")
foreach(line IN LISTS lines)
  if(line MATCHES "^\\[Ordinal/Name Pointer\\] Table")
    set(section export-table)
  elseif(line MATCHES "^[ \t]*DLL Name: (.+)$")
    set(section import-table)
    set(library "${CMAKE_MATCH_1}")
    string(TOLOWER "${library}" library)
    list(APPEND libraries "${library}")
    set(imports_${library} "")
  elseif(line STREQUAL "")
    if(section STREQUAL "export-table")
      set(section "")
    endif()
  elseif(section STREQUAL "export-table" AND line MATCHES "^[ \t]*\\[ *[0-9]+\\] (.+)$")
    list(APPEND exports "${CMAKE_MATCH_1}")
  elseif(section STREQUAL "import-table" AND line MATCHES "^[ \t]+[0-9a-f]+[ \t]+[0-9]+ +([A-Za-z_][A-Za-z0-9_@]*)$")
    list(APPEND imports_${library} "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^[A-Z]")
    set(section "")
  endif()
endforeach()

set(failures "")
macro(expect_set what actual expected)
  set(a ${actual})
  set(e ${expected})
  list(SORT a)
  list(SORT e)
  if(NOT "${a}" STREQUAL "${e}")
    string(APPEND failures "${what}: found '${a}', expected '${e}'\n")
  endif()
endmacro()

if(KIND STREQUAL "library")
  # libpwpolydensity.dll: the C interface, and Windows' own DLLs only.
  include(${CMAKE_CURRENT_LIST_DIR}/../header_functions.cmake)
  pwpoly_header_functions(documented ${HEADERS})
  expect_set("exported names" "${exports}" "${documented}")
  expect_set("DLLs imported from" "${libraries}" "kernel32.dll;msvcrt.dll")
else()
  expect_set("exported names" "${exports}" "_mexFunction")
  expect_set("imports from libmx.dll" "${imports_libmx.dll}"
    "mxCreateDoubleMatrix_700;mxGetDimensions_700;mxGetNumberOfDimensions_700;mxGetPr;mxGetNumberOfElements;mxGetN;mxIsDouble;mxIsComplex;mxIsSparse")
  expect_set("imports from libmex.dll" "${imports_libmex.dll}" "mexErrMsgTxt")
  # The host's two libraries and Windows' own: kernel32 and the system's C
  # runtime, msvcrt.dll.
  expect_set("DLLs imported from" "${libraries}" "libmx.dll;libmex.dll;kernel32.dll;msvcrt.dll")
endif()

if(failures)
  message(FATAL_ERROR "${MODULE}:\n${failures}")
endif()
