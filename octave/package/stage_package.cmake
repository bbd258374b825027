# Writes the Octave package tarball (cmake -P, run by the octave-package
# target): copies the files of the manifest into a fresh staging tree and
# packs it.
#   -DMANIFEST=<file>  sets PACKAGE_DIR (the staging tree, whose name is the
#                      tarball's top directory), TARBALL and FILES, a list of
#                      source;destination pairs (destinations relative to
#                      PACKAGE_DIR)
include(${MANIFEST})

file(REMOVE_RECURSE ${PACKAGE_DIR})
list(LENGTH FILES count)
math(EXPR last "${count} - 1")
foreach(i RANGE 0 ${last} 2)
  math(EXPR j "${i} + 1")
  list(GET FILES ${i} from)
  list(GET FILES ${j} to)
  configure_file(${from} ${PACKAGE_DIR}/${to} COPYONLY)
endforeach()

get_filename_component(parent ${PACKAGE_DIR} DIRECTORY)
get_filename_component(top ${PACKAGE_DIR} NAME)
file(REMOVE ${TARBALL})
# A fixed time stamp and file order, so that the same sources give the
# same tarball.
file(GLOB_RECURSE entries RELATIVE ${parent} ${PACKAGE_DIR}/*)
list(SORT entries)
execute_process(
  COMMAND ${CMAKE_COMMAND} -E tar czf ${TARBALL} "--mtime=2026-01-01 00:00:00 UTC" -- ${entries}
  WORKING_DIRECTORY ${parent}
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "could not write ${TARBALL}")
endif()
