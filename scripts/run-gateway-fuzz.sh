#!/usr/bin/env bash
# Fuzzes the gateway (fuzz/gateway_fuzzer.cpp) for a bounded time: mexFunction
# through the stand-in host, with AddressSanitizer and UndefinedBehaviorSanitizer.
# Replays fuzz/gateway_regressions/ first; fails (non-zero exit) on the first
# input that breaks a rule, leaving it under <build>/fuzz-artifacts/.
#
# Usage: scripts/run-gateway-fuzz.sh [SECONDS]
#   SECONDS                        fuzzing time, default 45
# Environment:
#   PWPOLY_GATEWAY_FUZZ_BUILD_DIR  build directory, default build-fuzz-gateway/
#   PWPOLY_JOBS                    parallel build jobs, default JOBS, else all
#                                  processors
#
# Needs clang and libclang-rt-14-dev (libFuzzer); scripts/run-fuzz.sh installs
# them. The build and the corpus it grew are reused by the next run.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=scripts/lib.sh
source "$root/scripts/lib.sh"
seconds="${1:-45}"
build="${PWPOLY_GATEWAY_FUZZ_BUILD_DIR:-$root/build-fuzz-gateway}"
if ! pw_positive "$seconds"; then
  echo "run-gateway-fuzz.sh: the fuzzing time must be a positive number of seconds, not '$seconds'" >&2
  exit 2
fi
build_jobs="$(pw_jobs run-gateway-fuzz.sh PWPOLY_JOBS JOBS)"
if ! command -v clang++ >/dev/null 2>&1; then
  echo "run-gateway-fuzz.sh: clang++ is missing (apt-get install clang libclang-rt-14-dev)" >&2
  exit 1
fi

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DPWPOLY_SANITIZE=ON \
  -DPWPOLY_BUILD_FUZZERS=ON -DPWPOLY_BUILD_FUZZ_REPLAY=OFF -DPWPOLY_BUILD_TESTS=OFF \
  -DPWPOLY_BUILD_BENCHMARKS=OFF -DPWPOLY_BUILD_OCTAVE=OFF >"$build.configure.log" 2>&1 || {
  cat "$build.configure.log" >&2
  exit 1
}
cmake --build "$build" --target pwpoly_fuzz_gateway -j"$build_jobs"

fuzzer="$build/pwpoly_fuzz_gateway"
corpus="$build/fuzz-corpus"
artifacts="$build/fuzz-artifacts"
mkdir -p "$corpus" "$artifacts"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"

echo "run-gateway-fuzz.sh: replaying fuzz/gateway_regressions"
pw_fuzz_replay run-gateway-fuzz.sh '=== gateway fuzz' fails "$fuzzer" "$root"/fuzz/gateway_regressions/*

echo "run-gateway-fuzz.sh: fuzzing the gateway for ${seconds} s"
pw_fuzz run-gateway-fuzz.sh '=== gateway fuzz' fuzz/gateway_regressions \
  '^(#[0-9]+ +DONE|stat::number_of_executed_units|stat::peak_rss_mb|INFO: fuzzed for)' \
  "$fuzzer" -max_total_time="$seconds" -max_len=1024 -timeout=20 -rss_limit_mb=2048 \
  -print_final_stats=1 -artifact_prefix="$artifacts/" \
  "$corpus" "$root/fuzz/gateway_regressions"
echo "run-gateway-fuzz.sh: every call kept the rules"
