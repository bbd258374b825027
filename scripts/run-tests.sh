#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the normal build
# (build/), a bounded differential fuzz run of the fast fits against the
# straightforward form (build-fuzz/, clang), a bounded fuzz run of the gateway
# (build-fuzz-gateway/), the Windows build under Wine (build-mingw/), the whole
# suite again under AddressSanitizer and UndefinedBehaviorSanitizer
# (build-sanitize/), the 32-bit x86 Linux (build-i686/, run natively) and
# big-endian PowerPC (build-ppc/, run under qemu-ppc) cross builds with their
# host-free suites, and the threaded test with the library and module tests
# under ThreadSanitizer (build-tsan-*/).
# Usage: scripts/run-tests.sh [FUZZ_SECONDS]   (default 60)
# Environment: JOBS, parallel compile and test jobs (default: the number of
# cores), also for the fuzz build.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs="${JOBS:-$(nproc 2>/dev/null || echo 2)}"
if ! [[ "$jobs" =~ ^[0-9]+$ && "$jobs" -gt 0 ]]; then
  echo "run-tests.sh: JOBS must be a positive number, not '$jobs'" >&2
  exit 2
fi
export JOBS="$jobs"
bash scripts/install-deps.sh

cmake -S . -B build -DPWPOLY_BUILD_OCTAVE=ON
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"

bash scripts/run-fuzz.sh "${1:-60}"
# The gateway under fuzz for 45 s (clang, ASan + UBSan; about 2 minutes with its build).
bash scripts/run-gateway-fuzz.sh 45

# The Windows build (mingw-w64, build-mingw/): the module pwPolyDensity.mexw32,
# the Windows stand-in host, the library and the host-free tests, run under
# Wine with a prefix of its own in the build tree: about 2 minutes with the
# build, most of it the estimator's, fast fits' and fuzz replay's comparisons.
cmake -S . -B build-mingw -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/i686-w64-mingw32.cmake
cmake --build build-mingw -j"$jobs"
ctest --test-dir build-mingw --output-on-failure -j"$jobs" --timeout 900

# The sanitizers look for memory and undefined-behaviour faults, which the
# smaller comparison table reaches as well (the bits are the normal build's
# to show), and it shortens the run most on machines of few cores.
cmake -S . -B build-sanitize -DPWPOLY_SANITIZE=ON -DPWPOLY_BUILD_OCTAVE=ON \
  -DPWPOLY_COMPARISON_CASES=emulated
cmake --build build-sanitize -j"$jobs"
ctest --test-dir build-sanitize --output-on-failure -j"$jobs"

# The cross builds. The PowerPC suite runs whole, with its smaller comparison
# tables under emulation: about 4 minutes with 6 jobs, and each test is
# bounded by its CTest timeout (the i686 suite takes about a minute).
cmake -S . -B build-i686 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/i686-linux-gnu.cmake
cmake --build build-i686 -j"$jobs"
ctest --test-dir build-i686 --output-on-failure -j"$jobs" --timeout 900

cmake -S . -B build-ppc -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/powerpc-linux-gnu.cmake
cmake --build build-ppc -j"$jobs"
ctest --test-dir build-ppc --output-on-failure -j"$jobs" --timeout 1200
# Threads: the threaded test and the library and module tests under
# ThreadSanitizer (build-tsan-clang/; about a minute with a fresh build).
bash scripts/run-tsan.sh
