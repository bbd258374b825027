# Target frontend-ise: the ISE benchmark of pwPolyDensityFit against R's
# density() (bench/frontend_ise.sh), on the Octave module of this build.
# Not part of the default build or of CTest. Included from
# octave/CMakeLists.txt; on where R is installed.
find_program(PWPOLY_RSCRIPT NAMES Rscript DOC "R's script runner (ISE benchmark)")
if(PWPOLY_RSCRIPT)
  set(pwpoly_ise_default ON)
else()
  set(pwpoly_ise_default OFF)
endif()
option(PWPOLY_FRONTEND_ISE "Target frontend-ise: the ISE benchmark against R (needs r-base-core)" ${pwpoly_ise_default})
if(PWPOLY_FRONTEND_ISE)
  add_custom_target(frontend-ise
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/frontend_ise.sh ${CMAKE_BINARY_DIR}
    DEPENDS pwpoly_octave_module
    USES_TERMINAL
    COMMENT "ISE of pwPolyDensityFit against R's density() (about half a minute on 14 cores)")
endif()
