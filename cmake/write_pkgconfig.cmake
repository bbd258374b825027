# Part of `cmake --install`: writes pwpolydensity.pc for the prefix of the
# install under way (CMAKE_INSTALL_PREFIX here is the one --prefix gave).
# Directories below the prefix are written as ${prefix}/..., so that the file
# reads like any other .pc.
set(prefix "${CMAKE_INSTALL_PREFIX}")
foreach(kind LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${PWPOLY_PC_${kind}}")
    set(pc_${kind} "${PWPOLY_PC_${kind}}")
  else()
    set(pc_${kind} "\${prefix}/${PWPOLY_PC_${kind}}")
  endif()
endforeach()
configure_file("${PWPOLY_PC_TEMPLATE}" "${PWPOLY_PC_OUTPUT}" @ONLY)
