# Runs in script mode: cmake -DSOURCE_DIR=<checkout> -P arithmetic_flags_test.cmake
# Each case: the user's flags, and "accepted" or a piece of the reason given.
include(${SOURCE_DIR}/cmake/arithmetic_flags.cmake)

set(cases
  # flags                                   | expected
  "-O0 -g"                                  "accepted"  # the fixed -O2 comes after and wins
  "-fsanitize=thread -fno-omit-frame-pointer" "accepted"
  "-DNDEBUG -Wshadow -pipe"                 "accepted"
  "-march=x86-64-v2 -mtune=native"          "accepted"  # a fixed instruction set; tuning only schedules
  "-msse2 -mfpmath=sse"                     "accepted"
  "-ffp-contract=off"                       "accepted"
  "-fno-math-errno"                         "accepted"  # sqrt inline gives the same value
  "-ffast-math"                             "-ffast-math lets the compiler reorder"
  "-O2 -Ofast"                              "-Ofast lets the compiler reorder"
  "-ffp-contract=fast"                      "-ffp-contract=fast fuses multiplies and adds"
  "-g -ffp-contract=on"                     "-ffp-contract=on fuses multiplies and adds"
  "-march=native"                           "-march=native picks instructions for this machine only"
  "-mcpu=native"                            "-mcpu=native picks instructions"
  "-mfpmath=387"                            "-mfpmath=387 computes in the x87 unit"
  "-mfpmath=sse,387"                        "-mfpmath=sse,387 computes in the x87 unit"
  "-funsafe-math-optimizations"             "-funsafe-math-optimizations lets the compiler reassociate"
  "-fassociative-math"                      "-fassociative-math lets the compiler reassociate"
  "-freciprocal-math"                       "-freciprocal-math lets the compiler reassociate sums or replace divisions"
  "-ffinite-math-only"                      "-ffinite-math-only changes what NaN"
  "-fno-signed-zeros"                       "-fno-signed-zeros changes what NaN, infinities, signed zeros"
  "-ffp-model=fast"                         "-ffp-model=fast turns on fast-math"
  "-Wall   -ffast-math  -march=native"      "-ffast-math"  # the first refused flag is named
  "'-DNAME=-ffast-math'"                    "accepted"  # a macro value is not a flag
)

set(failures "")
list(LENGTH cases n)
math(EXPR last "${n} - 1")
foreach(i RANGE 0 ${last} 2)
  math(EXPR j "${i} + 1")
  list(GET cases ${i} flags)
  list(GET cases ${j} expected)
  pwpoly_arithmetic_flag_problem("${flags}" problem)
  if(expected STREQUAL "accepted")
    if(problem)
      string(APPEND failures "\n  '${flags}' should be accepted, was refused: ${problem}")
    endif()
  else()
    string(FIND "${problem}" "${expected}" at)
    if(NOT at EQUAL 0)
      string(APPEND failures "\n  '${flags}' should be refused with '${expected}...', got '${problem}'")
    endif()
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "arithmetic flag check:${failures}")
endif()
