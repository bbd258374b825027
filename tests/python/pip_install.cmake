# cmake -P pip_install.cmake -DPYTHON=... -DPACKAGE_SOURCE=<checkout>/python
#   -DWORK_DIR=... [-DLIBRARY=<built library>]
# Installs the Python package with pip, offline and without build isolation,
# into WORK_DIR/site, from a fresh copy of the package's sources in
# WORK_DIR/src (pip builds in the source directory; the checkout stays
# untouched). With LIBRARY, setup.py takes that library; without, it builds
# one with the project's CMake build, as `pip install ./python` does.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/src/pwpolydensity)
file(COPY ${PACKAGE_SOURCE}/setup.py ${PACKAGE_SOURCE}/setup.cfg ${PACKAGE_SOURCE}/README.md
     DESTINATION ${WORK_DIR}/src)
file(GLOB modules ${PACKAGE_SOURCE}/pwpolydensity/*.py)
file(COPY ${modules} DESTINATION ${WORK_DIR}/src/pwpolydensity)

if(LIBRARY)
  set(environment PWPOLY_LIBRARY=${LIBRARY})
else()
  get_filename_component(checkout ${PACKAGE_SOURCE} DIRECTORY)
  set(environment PWPOLY_SOURCE_DIR=${checkout} JOBS=2)
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env ${environment} PIP_NO_INPUT=1
          ${PYTHON} -m pip install --no-build-isolation --no-deps --no-index --no-cache-dir
          --disable-pip-version-check --target ${WORK_DIR}/site ${WORK_DIR}/src
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "pip install of the package failed (${status})")
endif()
file(GLOB library ${WORK_DIR}/site/pwpolydensity/libpwpolydensity.*)
if(NOT EXISTS ${WORK_DIR}/site/pwpolydensity/__init__.py OR NOT library)
  message(FATAL_ERROR "pip did not install the package with its library into ${WORK_DIR}/site")
endif()
