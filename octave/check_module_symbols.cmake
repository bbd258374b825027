# Fails when the Octave module leaves a symbol of its own unresolved.
#
# mkoctfile links MEX files without Octave's libraries (the host supplies
# mxGetPr and the rest when it loads the module), so the link accepts any
# undefined symbol, and a source file missing from the build would surface
# only when Octave loads the module. The modules' own names are the pwpoly
# namespace and the C interfaces; none of them may be left undefined.
#
#   cmake -DNM=<nm> -DMODULE=<pwPolyDensity.mex> -P check_module_symbols.cmake
execute_process(
  COMMAND ${NM} --undefined-only --demangle ${MODULE}
  OUTPUT_VARIABLE undefined
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cannot list the undefined symbols of ${MODULE}")
endif()
string(REGEX MATCHALL "[^\n]*(pwpoly::|computeDensity|pwpolyModel|pwpolyGenerator)[^\n]*" own "${undefined}")
if(own)
  list(JOIN own "\n" own_text)
  file(REMOVE ${MODULE})
  message(FATAL_ERROR "${MODULE} leaves symbols of the module undefined "
                      "(a source file is missing from its build):\n${own_text}")
endif()
