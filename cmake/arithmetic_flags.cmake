# Compiler flags that change the floating-point arithmetic. The estimator's
# results are fixed to the last bit by the order of its operations; a flag that
# lets the compiler reorder, contract, approximate or widen them, or pick
# instructions for the build machine only, gives other bits. Such a flag in the
# user's CMAKE_C_FLAGS or CMAKE_CXX_FLAGS stops the configure.
#
# Used by the top-level CMakeLists.txt and, in script mode, by the tests of
# tests/build/.

# Sets out_var to the reason the first such flag in `flags` (a command-line
# string) is refused, naming the flag; to "" when every flag is fine.
function(pwpoly_arithmetic_flag_problem flags out_var)
  separate_arguments(words UNIX_COMMAND "${flags}")
  set(problem "")
  foreach(flag IN LISTS words)
    if(flag STREQUAL "-ffast-math" OR flag STREQUAL "-Ofast")
      string(CONCAT problem "${flag} lets the compiler reorder, contract and approximate "
                  "floating-point operations and assume there is no NaN or infinity")
    elseif(flag MATCHES "^-ffp-contract=(fast|on|fast-honor-pragmas)$")
      string(CONCAT problem "${flag} fuses multiplies and adds into one rounding (the build "
                  "uses -ffp-contract=off)")
    elseif(flag MATCHES "^-f(unsafe-math-optimizations|associative-math|reciprocal-math)$")
      string(CONCAT problem "${flag} lets the compiler reassociate sums or replace divisions "
                  "by multiplications with a reciprocal")
    elseif(flag MATCHES "^-f(finite-math-only|no-signed-zeros|no-honor-nans|no-honor-infinities|approx-func)$")
      string(CONCAT problem "${flag} changes what NaN, infinities, signed zeros or the math "
                  "functions give, which the estimator's results depend on")
    elseif(flag MATCHES "^-ffp-model=(fast|aggressive)$")
      string(CONCAT problem "${flag} turns on fast-math arithmetic")
    elseif(flag MATCHES "^-m(arch|cpu)=native$")
      string(CONCAT problem "${flag} picks instructions for this machine only, so builds "
                  "on other machines need not agree")
    elseif(flag MATCHES "^-mfpmath=" AND NOT flag STREQUAL "-mfpmath=sse")
      string(CONCAT problem "${flag} computes in the x87 unit, whose 80-bit intermediates "
                  "round differently (32-bit x86 builds use -msse2 -mfpmath=sse)")
    endif()
    if(problem)
      break()
    endif()
  endforeach()
  set(${out_var} "${problem}" PARENT_SCOPE)
endfunction()

# Stops the configure when a flag in the variable named `variable` changes the
# arithmetic, saying which flag and why.
function(pwpoly_refuse_arithmetic_flags variable)
  pwpoly_arithmetic_flag_problem("${${variable}}" problem)
  if(problem)
    message(FATAL_ERROR
      "${variable} holds a flag that changes the floating-point arithmetic: ${problem}. "
      "pwPolyDensity's results are fixed to the last bit by the order of its "
      "floating-point operations, and a build with this flag would not give "
      "them. Remove it from ${variable} (and from CFLAGS/CXXFLAGS in the "
      "environment, which CMake copies there on the first configure), then "
      "configure a fresh build directory or pass -D${variable}=... again.")
  endif()
endfunction()
