# What `cmake --install build [--prefix P]` puts where (GNU layout under the
# prefix; every destination can be changed with the usual CMAKE_INSTALL_*DIR
# variables):
#   lib/libpwpolydensity.so.0 (SONAME), .so.0.1.0 and the .so link
#   include/pwpolydensity.h, include/pwpolydensity_model.h
#   bin/pwpoly-density
#   lib/cmake/pwpolydensity/   find_package(pwpolydensity CONFIG), target pwpolydensity::pwpolydensity
#   lib/pkgconfig/pwpolydensity.pc
#   the Octave module and its help file (octave/CMakeLists.txt)
# Components: Runtime (library, tool, Octave files) and Development (header,
# the unversioned link, package files).
include(CMakePackageConfigHelpers)

set(PWPOLY_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/pwpolydensity CACHE STRING
  "Where the CMake package files go, relative to the prefix")
set(PWPOLY_INSTALL_PKGCONFIGDIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig CACHE STRING
  "Where pwpolydensity.pc goes, relative to the prefix")

# The same name inside a build that takes this project in with add_subdirectory.
add_library(pwpolydensity::pwpolydensity ALIAS pwpolydensity)

install(TARGETS pwpolydensity EXPORT pwpolydensityTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Runtime NAMELINK_COMPONENT Development
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Development
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Runtime)
install(FILES ${PROJECT_SOURCE_DIR}/include/pwpolydensity.h ${PROJECT_SOURCE_DIR}/include/pwpolydensity_model.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT Development)
if(TARGET pwpoly-density)
  install(TARGETS pwpoly-density RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Runtime)
endif()

install(EXPORT pwpolydensityTargets NAMESPACE pwpolydensity::
  DESTINATION ${PWPOLY_INSTALL_CMAKEDIR} COMPONENT Development)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/pwpolydensityConfig.cmake.in
  ${PROJECT_BINARY_DIR}/pwpolydensityConfig.cmake
  INSTALL_DESTINATION ${PWPOLY_INSTALL_CMAKEDIR})
# Same major version, same SONAME: a newer 0.x library serves a 0.y request.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/pwpolydensityConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES
    ${PROJECT_BINARY_DIR}/pwpolydensityConfig.cmake
    ${PROJECT_BINARY_DIR}/pwpolydensityConfigVersion.cmake
  DESTINATION ${PWPOLY_INSTALL_CMAKEDIR} COMPONENT Development)

# pkg-config wants absolute paths, and `cmake --install --prefix P` names the
# prefix only at install time: the file is written then, for that prefix.
install(CODE "
  set(PWPOLY_PC_TEMPLATE [[${CMAKE_CURRENT_LIST_DIR}/pwpolydensity.pc.in]])
  set(PWPOLY_PC_OUTPUT [[${PROJECT_BINARY_DIR}/pwpolydensity.pc]])
  set(PWPOLY_PC_VERSION [[${PROJECT_VERSION}]])
  set(PWPOLY_PC_LIBDIR [[${CMAKE_INSTALL_LIBDIR}]])
  set(PWPOLY_PC_INCLUDEDIR [[${CMAKE_INSTALL_INCLUDEDIR}]])
  include([[${CMAKE_CURRENT_LIST_DIR}/write_pkgconfig.cmake]])"
  COMPONENT Development)
install(FILES ${PROJECT_BINARY_DIR}/pwpolydensity.pc
  DESTINATION ${PWPOLY_INSTALL_PKGCONFIGDIR} COMPONENT Development)
