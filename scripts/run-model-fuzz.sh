#!/usr/bin/env bash
# Fuzzes the model's text reader (fuzz/model_text_fuzzer.cpp) for a bounded
# time, with AddressSanitizer and UndefinedBehaviorSanitizer.
# Replays fuzz/model_regressions/ first; fails (non-zero exit) on the first
# input that breaks a rule, leaving it under <build>/fuzz-artifacts/.
#
# Usage: scripts/run-model-fuzz.sh [SECONDS]
#   SECONDS                        fuzzing time, default 30
# Environment:
#   PWPOLY_MODEL_FUZZ_BUILD_DIR  build directory, default build-fuzz-model/
#   PWPOLY_JOBS                    parallel build jobs, default JOBS, else all
#                                  processors
#
# Needs clang and libclang-rt-14-dev (libFuzzer); scripts/run-fuzz.sh installs
# them. The build and the corpus it grew are reused by the next run.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=scripts/lib.sh
source "$root/scripts/lib.sh"
seconds="${1:-30}"
build="${PWPOLY_MODEL_FUZZ_BUILD_DIR:-$root/build-fuzz-model}"
if ! pw_positive "$seconds"; then
  echo "run-model-fuzz.sh: the fuzzing time must be a positive number of seconds, not '$seconds'" >&2
  exit 2
fi
build_jobs="$(pw_jobs run-model-fuzz.sh PWPOLY_JOBS JOBS)"
if ! command -v clang++ >/dev/null 2>&1; then
  echo "run-model-fuzz.sh: clang++ is missing (apt-get install clang libclang-rt-14-dev)" >&2
  exit 1
fi

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DPWPOLY_SANITIZE=ON \
  -DPWPOLY_BUILD_FUZZERS=ON -DPWPOLY_BUILD_FUZZ_REPLAY=OFF -DPWPOLY_BUILD_TESTS=OFF \
  -DPWPOLY_BUILD_BENCHMARKS=OFF -DPWPOLY_BUILD_OCTAVE=OFF >"$build.configure.log" 2>&1 || {
  cat "$build.configure.log" >&2
  exit 1
}
cmake --build "$build" --target pwpoly_fuzz_model_text -j"$build_jobs"

fuzzer="$build/pwpoly_fuzz_model_text"
corpus="$build/fuzz-corpus"
artifacts="$build/fuzz-artifacts"
mkdir -p "$corpus" "$artifacts"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"

echo "run-model-fuzz.sh: replaying fuzz/model_regressions"
pw_fuzz_replay run-model-fuzz.sh '=== model text fuzz' fails "$fuzzer" "$root"/fuzz/model_regressions/*

echo "run-model-fuzz.sh: fuzzing the model text reader for ${seconds} s"
pw_fuzz run-model-fuzz.sh '=== model text fuzz' fuzz/model_regressions \
  '^(#[0-9]+ +DONE|stat::number_of_executed_units|stat::peak_rss_mb|INFO: fuzzed for)' \
  "$fuzzer" -max_total_time="$seconds" -max_len=4096 -timeout=20 -rss_limit_mb=2048 \
  -print_final_stats=1 -artifact_prefix="$artifacts/" \
  "$corpus" "$root/fuzz/model_regressions"
echo "run-model-fuzz.sh: every text was read or refused cleanly"
