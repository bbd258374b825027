#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the normal build
# (build/), a bounded differential fuzz run of the fast fits against the
# straightforward form (build-fuzz/, clang), a bounded fuzz run of the gateway
# (build-fuzz-gateway/) and of the model's text reader (build-fuzz-model/),
# the Windows build under Wine (build-mingw/), the whole
# suite again under AddressSanitizer and UndefinedBehaviorSanitizer
# (build-sanitize/), the 32-bit x86 Linux (build-i686/, run natively) and
# big-endian PowerPC (build-ppc/, run under qemu-ppc) cross builds with their
# host-free suites, and the threaded test with the library and module tests
# under ThreadSanitizer (build-tsan-*/).
# Says how long each stage took as it ends, and at the end (also after a
# failure, which names the stage) a table of the stages and the total.
# Usage: scripts/run-tests.sh [FUZZ_SECONDS]   (default 60)
# Environment: JOBS, parallel compile and test jobs (default: the number of
# cores), also for the fuzz builds.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/lib.sh
source scripts/lib.sh

jobs="$(pw_jobs run-tests.sh)"
export JOBS="$jobs"
fuzz_seconds="${1:-60}"

# Each stage runs as a plain call, so that `set -e` stops the script at a
# failing command inside it; the exit trap then names the stage.
stage_names=()
stage_seconds=()
current=""
stage_start=0
stage() {
  current=$1
  stage_start=$SECONDS
  shift
  "$@"
  stage_names+=("$current")
  stage_seconds+=("$((SECONDS - stage_start))")
  echo "run-tests.sh: stage '$current' took $((SECONDS - stage_start)) s"
  current=""
}
report() {
  local status=$? i
  if [[ -n "$current" ]]; then
    echo "run-tests.sh: stage '$current' failed (exit $status) after $((SECONDS - stage_start)) s" >&2
  fi
  echo
  echo "run-tests.sh: time of each stage ($jobs jobs)"
  for i in "${!stage_names[@]}"; do
    printf '  %-36s %6d s\n' "${stage_names[i]}" "${stage_seconds[i]}"
  done
  if [[ -n "$current" ]]; then
    printf '  %-36s %6d s  FAILED\n' "$current" "$((SECONDS - stage_start))"
  fi
  printf '  %-36s %6d s\n' total "$SECONDS"
  exit "$status"
}
SECONDS=0
trap report EXIT

normal_suite() {
  cmake -S . -B build -DPWPOLY_BUILD_OCTAVE=ON
  cmake --build build -j"$jobs"
  ctest --test-dir build --output-on-failure -j"$jobs"
}

# The Windows build (mingw-w64, build-mingw/): the module pwPolyDensity.mexw32,
# the Windows stand-in host, the library and the host-free tests, run under
# Wine with a prefix of its own in the build tree: about 2 minutes with the
# build, most of it the estimator's, fast fits' and fuzz replay's comparisons.
windows_suite() {
  cmake -S . -B build-mingw -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/i686-w64-mingw32.cmake
  cmake --build build-mingw -j"$jobs"
  ctest --test-dir build-mingw --output-on-failure -j"$jobs" --timeout 900
}

# The sanitizers look for memory and undefined-behaviour faults, which the
# smaller comparison table reaches as well (the bits are the normal build's
# to show), and it shortens the run most on machines of few cores.
sanitizer_suite() {
  cmake -S . -B build-sanitize -DPWPOLY_SANITIZE=ON -DPWPOLY_BUILD_OCTAVE=ON \
    -DPWPOLY_COMPARISON_CASES=emulated
  cmake --build build-sanitize -j"$jobs"
  ctest --test-dir build-sanitize --output-on-failure -j"$jobs"
}

# The cross builds. The PowerPC suite runs whole, with its smaller comparison
# tables under emulation: about 4 minutes with 6 jobs, and each test is
# bounded by its CTest timeout (the i686 suite takes about a minute).
i686_suite() {
  cmake -S . -B build-i686 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/i686-linux-gnu.cmake
  cmake --build build-i686 -j"$jobs"
  ctest --test-dir build-i686 --output-on-failure -j"$jobs" --timeout 900
}
ppc_suite() {
  cmake -S . -B build-ppc -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/powerpc-linux-gnu.cmake
  cmake --build build-ppc -j"$jobs"
  ctest --test-dir build-ppc --output-on-failure -j"$jobs" --timeout 1200
}

stage "install deps" bash scripts/install-deps.sh
stage "normal build and suite" normal_suite
stage "differential fuzz" bash scripts/run-fuzz.sh "$fuzz_seconds"
# The gateway under fuzz for 45 s (clang, ASan + UBSan; about 2 minutes with its build).
stage "gateway fuzz" bash scripts/run-gateway-fuzz.sh 45
# The model's text reader under fuzz for 30 s (clang, ASan + UBSan).
stage "model text fuzz" bash scripts/run-model-fuzz.sh 30
stage "Windows build and suite under Wine" windows_suite
stage "sanitizer build and suite" sanitizer_suite
stage "i686 build and suite" i686_suite
stage "PowerPC build and suite" ppc_suite
# Threads: the threaded test and the library and module tests under
# ThreadSanitizer (build-tsan-clang/ and build-tsan-gcc/; about a minute with
# fresh builds).
stage "ThreadSanitizer" bash scripts/run-tsan.sh
