# cmake -P install_test.cmake with -DMODE=install|find_package|pkg_config:
#   install       cmake --install BUILD_DIR --prefix PREFIX, then check that
#                 every file is in place and the library's SONAME;
#   find_package  build consumer.c as a CMake project that finds the package
#                 in PREFIX, run it, and compare its output with REFERENCE's;
#   pkg_config    the same with the compiler and pkg-config's flags;
#   octave        call the installed Octave module from its directory.
# The consumers must print exactly what REFERENCE (consumer.c built in this
# tree against the library as built) prints.

function(run_checked what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what} failed (${status}):\n${ARGN}\n${out}\n${err}")
  endif()
  set(run_output "${out}" PARENT_SCOPE)
endfunction()

function(expect_same_output_as_reference consumer)
  run_checked("the reference consumer" ${REFERENCE})
  set(expected "${run_output}")
  run_checked("the installed consumer" ${consumer})
  if(NOT run_output STREQUAL expected)
    message(FATAL_ERROR "${consumer} printed\n${run_output}\nbut the consumer built in the tree printed\n${expected}")
  endif()
  if(NOT run_output MATCHES "^version ${VERSION} \\(${VERSION}\\)\n")
    message(FATAL_ERROR "the consumer reports another version than ${VERSION}:\n${run_output}")
  endif()
  message(STATUS "${consumer}: same output as the library built in the tree")
endfunction()

set(libdir ${PREFIX}/${LIBDIR})
string(REGEX MATCH "^[0-9]+" major "${VERSION}")

if(MODE STREQUAL "install")
  file(REMOVE_RECURSE ${PREFIX})
  run_checked("cmake --install" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX})
  set(expected_files
    ${libdir}/libpwpolydensity.so
    ${libdir}/libpwpolydensity.so.${major}
    ${libdir}/libpwpolydensity.so.${VERSION}
    ${PREFIX}/${INCLUDEDIR}/pwpolydensity.h
    ${PREFIX}/${CMAKEDIR}/pwpolydensityConfig.cmake
    ${PREFIX}/${CMAKEDIR}/pwpolydensityConfigVersion.cmake
    ${PREFIX}/${CMAKEDIR}/pwpolydensityTargets.cmake
    ${PREFIX}/${PKGCONFIGDIR}/pwpolydensity.pc)
  if(TOOL)
    list(APPEND expected_files ${PREFIX}/${BINDIR}/pwpoly-density)
  endif()
  if(OCTAVEDIR)
    list(APPEND expected_files ${PREFIX}/${OCTAVEDIR}/pwPolyDensity.mex ${PREFIX}/${OCTAVEDIR}/pwPolyDensity.m)
  endif()
  foreach(file IN LISTS expected_files)
    if(NOT EXISTS ${file})
      message(FATAL_ERROR "cmake --install did not install ${file}")
    endif()
  endforeach()
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${SOURCE_HEADER} ${PREFIX}/${INCLUDEDIR}/pwpolydensity.h
                  RESULT_VARIABLE differs)
  if(differs)
    message(FATAL_ERROR "the installed header differs from ${SOURCE_HEADER}")
  endif()
  run_checked("readelf" ${READELF} -d ${libdir}/libpwpolydensity.so.${VERSION})
  if(NOT run_output MATCHES "\\(SONAME\\)[^\n]*\\[libpwpolydensity\\.so\\.${major}\\]")
    message(FATAL_ERROR "the installed library's SONAME is not libpwpolydensity.so.${major}:\n${run_output}")
  endif()
  message(STATUS "installed into ${PREFIX}: ${expected_files}")

elseif(MODE STREQUAL "find_package")
  set(work ${WORK_DIR}/find_package)
  file(REMOVE_RECURSE ${work})
  run_checked("configuring the find_package consumer" ${CMAKE_COMMAND}
    -S ${CONSUMER_PROJECT} -B ${work} -DCMAKE_PREFIX_PATH=${PREFIX}
    -DEXPECTED_VERSION=${VERSION} -DEXPECTED_PREFIX=${PREFIX}
    -DCMAKE_C_COMPILER=${C_COMPILER} "-DCMAKE_C_FLAGS=${C_FLAGS}")
  run_checked("building the find_package consumer" ${CMAKE_COMMAND} --build ${work})
  expect_same_output_as_reference(${work}/consumer)

elseif(MODE STREQUAL "pkg_config")
  set(work ${WORK_DIR}/pkg_config)
  file(REMOVE_RECURSE ${work})
  file(MAKE_DIRECTORY ${work})
  set(pkg_config ${CMAKE_COMMAND} -E env PKG_CONFIG_PATH=${PREFIX}/${PKGCONFIGDIR} ${PKG_CONFIG})
  run_checked("pkg-config --modversion" ${pkg_config} --modversion pwpolydensity)
  string(STRIP "${run_output}" found_version)
  if(NOT found_version STREQUAL VERSION)
    message(FATAL_ERROR "pkg-config reports version ${found_version}, not ${VERSION}")
  endif()
  run_checked("pkg-config --cflags --libs" ${pkg_config} --cflags --libs pwpolydensity)
  string(STRIP "${run_output}" flags)
  separate_arguments(flags UNIX_COMMAND "${flags}")
  separate_arguments(c_flags UNIX_COMMAND "${C_FLAGS}")
  run_checked("compiling the pkg-config consumer" ${C_COMPILER} ${c_flags} ${CONSUMER_SOURCE}
    ${flags} -Wl,-rpath,${libdir} -o ${work}/consumer)
  expect_same_output_as_reference(${work}/consumer)

elseif(MODE STREQUAL "octave")
  set(dir ${PREFIX}/${OCTAVEDIR})
  run_checked("octave-cli on the installed module" ${CMAKE_COMMAND} -E env PWPOLY_INSTALLED_OCTAVE_DIR=${dir}
    ${OCTAVE_CLI} --no-gui --norc --no-history --quiet --path ${dir} ${OCTAVE_SCRIPT})
  message(STATUS "Octave finds the module and its help in ${dir}")

else()
  message(FATAL_ERROR "unknown MODE '${MODE}'")
endif()
