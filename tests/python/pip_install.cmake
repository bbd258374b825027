# cmake -P pip_install.cmake -DPYTHON=... -DPACKAGE_SOURCE=<checkout>/python
#   -DWORK_DIR=... [-DLIBRARY=<built library>]
# Installs the Python package with pip, offline and without build isolation,
# into WORK_DIR/site.
#
# With LIBRARY, setup.py takes that library, and pip builds from a fresh copy
# of the package's sources in WORK_DIR/src. Without, pip builds straight from
# the checkout's python/, as `pip install ./python` does, and setup.py
# compiles its own library with the project's CMake build; the checkout's
# python/ must then hold the same files and folders afterwards as before
# (the build writes into temporary directories only).
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

if(LIBRARY)
  file(MAKE_DIRECTORY ${WORK_DIR}/src/pwpolydensity)
  file(COPY ${PACKAGE_SOURCE}/setup.py ${PACKAGE_SOURCE}/pyproject.toml ${PACKAGE_SOURCE}/README.md
       DESTINATION ${WORK_DIR}/src)
  file(GLOB modules ${PACKAGE_SOURCE}/pwpolydensity/*.py)
  file(COPY ${modules} DESTINATION ${WORK_DIR}/src/pwpolydensity)
  set(source ${WORK_DIR}/src)
  set(environment PWPOLY_LIBRARY=${LIBRARY})
else()
  get_filename_component(checkout ${PACKAGE_SOURCE} DIRECTORY)
  set(source ${PACKAGE_SOURCE})
  set(environment PWPOLY_SOURCE_DIR=${checkout} JOBS=2)
  file(GLOB_RECURSE before LIST_DIRECTORIES true RELATIVE ${PACKAGE_SOURCE} ${PACKAGE_SOURCE}/*)
endif()

execute_process(
  COMMAND ${CMAKE_COMMAND} -E env ${environment} PIP_NO_INPUT=1
          ${PYTHON} -m pip install --no-build-isolation --no-deps --no-index --no-cache-dir
          --disable-pip-version-check --target ${WORK_DIR}/site ${source}
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "pip install of the package failed (${status})")
endif()
file(GLOB library ${WORK_DIR}/site/pwpolydensity/libpwpolydensity.*)
if(NOT EXISTS ${WORK_DIR}/site/pwpolydensity/__init__.py OR NOT library)
  message(FATAL_ERROR "pip did not install the package with its library into ${WORK_DIR}/site")
endif()

if(NOT LIBRARY)
  file(GLOB_RECURSE after LIST_DIRECTORIES true RELATIVE ${PACKAGE_SOURCE} ${PACKAGE_SOURCE}/*)
  set(added ${after})
  list(REMOVE_ITEM added ${before})
  set(removed ${before})
  list(REMOVE_ITEM removed ${after})
  if(added OR removed)
    message(FATAL_ERROR "pip install changed the checkout's ${PACKAGE_SOURCE}: "
                        "added [${added}], removed [${removed}]")
  endif()
endif()
