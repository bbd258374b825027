#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the normal build
# (build/), a bounded differential fuzz run of the fast fits against the
# straightforward form (build-fuzz/, clang), and the whole suite again under
# AddressSanitizer and UndefinedBehaviorSanitizer (build-sanitize/), there with
# the plain screening kernels, so that both kinds meet the comparison tests.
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

cmake -S . -B build-sanitize -DPWPOLY_SANITIZE=ON -DPWPOLY_FUSED_KERNELS=OFF -DPWPOLY_BUILD_OCTAVE=ON
cmake --build build-sanitize -j"$jobs"
ctest --test-dir build-sanitize --output-on-failure -j"$jobs"
