#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the normal build
# (build/), a bounded differential fuzz run of the fast fits against the
# straightforward form (build-fuzz/, clang), a bounded fuzz run of the gateway
# (build-fuzz-gateway/), the whole suite again under AddressSanitizer and
# UndefinedBehaviorSanitizer (build-sanitize/), there with the plain screening
# kernels, so that both kinds meet the comparison tests, and the threaded test
# with the library and module tests under ThreadSanitizer (build-tsan-*/).
# Usage: scripts/run-tests.sh [FUZZ_SECONDS]   (default 60)
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
jobs=$(nproc 2>/dev/null || echo 2)

cmake -S . -B build -DPWPOLY_BUILD_OCTAVE=ON
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"

bash scripts/run-fuzz.sh "${1:-60}"
# The gateway under fuzz for 45 s (clang, ASan + UBSan; about 2 minutes with its build).
bash scripts/run-gateway-fuzz.sh 45

cmake -S . -B build-sanitize -DPWPOLY_SANITIZE=ON -DPWPOLY_FUSED_KERNELS=OFF -DPWPOLY_BUILD_OCTAVE=ON
cmake --build build-sanitize -j"$jobs"
ctest --test-dir build-sanitize --output-on-failure -j"$jobs"

# Threads: the threaded test and the library and module tests under
# ThreadSanitizer (build-tsan-clang/; about a minute with a fresh build).
bash scripts/run-tsan.sh
