#!/usr/bin/env bash
# The library and the module under ThreadSanitizer: builds the threaded test
# (eight threads calling computeDensity at once), the estimator tests and the
# module tests with -DPWPOLY_SANITIZE=thread, and runs them. Any report of
# ThreadSanitizer fails the test that caused it.
#
# Usage: scripts/run-tsan.sh
# Environment:
#   PWPOLY_TSAN_COMPILERS   compilers to build with, any of "clang gcc"; default
#                           both
#   PWPOLY_TSAN_BUILD_DIR   prefix of the build directories, default build-tsan
#                           (build-tsan-clang/, build-tsan-gcc/)
#   JOBS                    parallel build and test jobs, default all processors
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=scripts/lib.sh
source "$root/scripts/lib.sh"
jobs="$(pw_jobs run-tsan.sh)"
prefix="${PWPOLY_TSAN_BUILD_DIR:-$root/build-tsan}"
targets=(concurrent_calls_tests estimator_tests gateway_logic_tests gateway_module_tests)
tests='^(ConcurrentCalls|ComputeDensity|SharedLibrary|ModuleCall|GatewayLogic)\.'
# The long bit comparisons prove nothing about threads and take minutes here.
skipped='^ModuleCall\.GeneratedCalls'
export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1 second_deadlock_stack=1}"

for compiler in ${PWPOLY_TSAN_COMPILERS:-clang gcc}; do
  case "$compiler" in
    clang) cc=clang cxx=clang++ ;;
    gcc) cc=gcc cxx=g++ ;;
    *) echo "run-tsan.sh: unknown compiler '$compiler' (clang or gcc)" >&2; exit 2 ;;
  esac
  build="$prefix-$compiler"
  echo "run-tsan.sh: ThreadSanitizer build with $cxx in $build"
  # Every option explicit, so a reused build directory keeps no other choice;
  # no fuzzers: their coverage counters are shared writes by design.
  CC=$cc CXX=$cxx cmake -S "$root" -B "$build" -DPWPOLY_SANITIZE=thread \
    -DPWPOLY_BUILD_OCTAVE=OFF -DPWPOLY_BUILD_FUZZERS=OFF -DPWPOLY_BUILD_FUZZ_REPLAY=OFF \
    -DPWPOLY_BUILD_BENCHMARKS=OFF >"$build.configure.log" 2>&1 || {
    cat "$build.configure.log" >&2
    exit 1
  }
  cmake --build "$build" -j"$jobs" --target "${targets[@]}"
  ctest --test-dir "$build" --output-on-failure -j"$jobs" -R "$tests" -E "$skipped" --no-tests=error
done
