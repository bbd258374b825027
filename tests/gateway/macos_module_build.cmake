# The two macOS builds as CMake sets them up: configures the project for
# Darwin (Intel 32-bit, then PowerPC) with clang as a stand-in compiler,
# which is as far as this machine goes (no Mach-O linker, no SDK), and reads
# the compile and link commands of both modules (pwPolyDensity and
# pwPolyDensityModel): a bundle named .mexmaci / .mexmac,
# the exported-symbols list, mexversion compiled in, the host's libmx, libmex
# and libmat linked, the build's link-name macro, SSE2 arithmetic on Intel.
# Arguments: SOURCE (the project), WORK (a scratch directory), C, CXX.
cmake_policy(VERSION 3.16)
file(REMOVE_RECURSE "${WORK}")
# The host's libraries, as a MATLAB installation holds them.
file(MAKE_DIRECTORY "${WORK}/matlab/bin")
foreach(library mx mex mat)
  file(WRITE "${WORK}/matlab/bin/lib${library}.dylib" "")
endforeach()

set(failures "")
foreach(build "i386;.mexmaci;PWPOLY_HOST_MACOS_INTEL" "ppc;.mexmac;PWPOLY_HOST_MACOS_POWERPC")
  list(GET build 0 arch)
  list(GET build 1 suffix)
  list(GET build 2 macro)
  file(WRITE "${WORK}/${arch}.cmake"
    "set(CMAKE_SYSTEM_NAME Darwin)\n"
    "set(CMAKE_SYSTEM_PROCESSOR ${arch})\n"
    "set(CMAKE_OSX_ARCHITECTURES ${arch})\n"
    "set(CMAKE_C_COMPILER ${C})\nset(CMAKE_CXX_COMPILER ${CXX})\n"
    "set(CMAKE_C_COMPILER_WORKS 1)\nset(CMAKE_CXX_COMPILER_WORKS 1)\n")
  execute_process(COMMAND "${CMAKE_COMMAND}" -S "${SOURCE}" -B "${WORK}/${arch}"
      "-DCMAKE_TOOLCHAIN_FILE=${WORK}/${arch}.cmake" -DPWPOLY_BUILD_TESTS=OFF
      -DPWPOLY_BUILD_FUZZERS=OFF "-DPWPOLY_MATLAB_LIBRARY_DIR=${WORK}/matlab/bin"
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT result EQUAL 0)
    string(APPEND failures "${arch}: configure failed:\n${out}\n${err}\n")
    continue()
  endif()
  foreach(module "pwpoly_mex_module;pwPolyDensity;mex_gateway" "pwpoly_model_mex_module;pwPolyDensityModel;model_gateway")
  list(GET module 0 target)
  list(GET module 1 name)
  list(GET module 2 gateway)
  set(dir "${WORK}/${arch}/src/gateway/CMakeFiles/${target}.dir")
  file(READ "${dir}/link.txt" link)
  file(READ "${dir}/flags.make" flags)

  set(expected_in_link " -bundle " "-exported_symbols_list,${SOURCE}/src/gateway/mex_exports_macos.txt"
    "${name}${suffix} " "mexversion.c.o" "${gateway}.cpp.o"
    "${WORK}/matlab/bin/libmx.dylib" "${WORK}/matlab/bin/libmex.dylib" "${WORK}/matlab/bin/libmat.dylib")
  foreach(piece IN LISTS expected_in_link)
    string(FIND "${link}" "${piece}" at)
    if(at EQUAL -1)
      string(APPEND failures "${arch} ${name}: the link lacks '${piece}':\n${link}\n")
    endif()
  endforeach()
  foreach(piece "-D${macro}" "-ffp-contract=off" "-O2")
    string(FIND "${flags}" "${piece}" at)
    if(at EQUAL -1)
      string(APPEND failures "${arch} ${name}: the compile lacks '${piece}':\n${flags}\n")
    endif()
  endforeach()
  string(FIND "${flags}" "-mfpmath=sse" sse)
  string(FIND "${flags}" "-msse2" sse2)
  if(arch STREQUAL "i386" AND (sse EQUAL -1 OR sse2 EQUAL -1))
    string(APPEND failures "i386 ${name}: no -msse2 -mfpmath=sse:\n${flags}\n")
  elseif(arch STREQUAL "ppc" AND NOT sse EQUAL -1)
    string(APPEND failures "ppc ${name}: x86 arithmetic flags on PowerPC:\n${flags}\n")
  endif()
  endforeach()
endforeach()
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
