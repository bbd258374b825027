#!/usr/bin/env bash
# Differential fuzzing of the fast fitting path against the straightforward
# form of the fits, for a bounded time. Fails (non-zero exit) on the first
# input whose bits differ, leaving it under <build>/fuzz-artifacts/.
#
# Usage: scripts/run-fuzz.sh [SECONDS]
#   SECONDS                 fuzzing time, default 60 (or PWPOLY_FUZZ_SECONDS)
# Environment:
#   PWPOLY_FUZZ_BUILD_DIR   build directory, default build-fuzz/ in this checkout
#   PWPOLY_FUZZ_JOBS        parallel fuzzing processes (libFuzzer -fork), default 1
#   JOBS                    parallel compile jobs, default the number of cores
#   PWPOLY_FUZZ_SANITIZE    1: build with AddressSanitizer and UBSan (slower), default 0
#
# libFuzzer needs clang: the script installs, on Debian and its derivatives,
# whatever of build-essential cmake clang libclang-rt-14-dev is missing, and
# configures a clang build of its own beside the main one. Safe to run again:
# the build and the corpus it grew (<build>/fuzz-corpus) are reused.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=scripts/lib.sh
source "$root/scripts/lib.sh"
seconds="${1:-${PWPOLY_FUZZ_SECONDS:-60}}"
build="${PWPOLY_FUZZ_BUILD_DIR:-$root/build-fuzz}"
jobs="${PWPOLY_FUZZ_JOBS:-1}"
sanitize=OFF
[[ "${PWPOLY_FUZZ_SANITIZE:-0}" == 1 ]] && sanitize=ON

if ! pw_positive "$seconds"; then
  echo "run-fuzz.sh: the fuzzing time must be a positive number of seconds, not '$seconds'" >&2
  exit 2
fi
if ! pw_positive "$jobs"; then
  echo "run-fuzz.sh: PWPOLY_FUZZ_JOBS must be a positive number, not '$jobs'" >&2
  exit 2
fi

build_jobs="$(pw_jobs run-fuzz.sh)"

pw_missing_packages build-essential cmake clang libclang-rt-14-dev
if ((${#missing[@]} > 0)); then
  if ! command -v apt-get >/dev/null 2>&1; then
    echo "run-fuzz.sh: missing packages (${missing[*]}) and no apt-get to install them" >&2
    exit 1
  fi
  if [[ $(id -u) -ne 0 ]] && ! command -v sudo >/dev/null 2>&1; then
    echo "run-fuzz.sh: installing ${missing[*]} needs root or sudo" >&2
    exit 1
  fi
  echo "run-fuzz.sh: installing ${missing[*]}"
  pw_apt_install --no-install-recommends "${missing[@]}"
fi

# Every option is passed explicitly, so a reused build directory cannot keep a
# cached choice from an earlier configuration.
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release \
  -DPWPOLY_BUILD_FUZZERS=ON -DPWPOLY_BUILD_FUZZ_REPLAY=OFF -DPWPOLY_SANITIZE="$sanitize" \
  -DPWPOLY_BUILD_TESTS=OFF -DPWPOLY_BUILD_BENCHMARKS=OFF >"$build.configure.log" 2>&1 || {
  cat "$build.configure.log" >&2
  exit 1
}
cmake --build "$build" --target pwpoly_fuzz_fast_vs_oracle -j"$build_jobs"

fuzzer="$build/pwpoly_fuzz_fast_vs_oracle"
corpus="$build/fuzz-corpus"
artifacts="$build/fuzz-artifacts"
mkdir -p "$corpus" "$artifacts"

# The saved differences first: each must agree now.
regressions=()
while IFS= read -r -d '' file; do regressions+=("$file"); done \
  < <(find "$root/fuzz/regressions" -type f ! -name '.*' ! -name '*.md' -print0 2>/dev/null | sort -z)
if ((${#regressions[@]} > 0)); then
  echo "run-fuzz.sh: replaying ${#regressions[@]} saved inputs from fuzz/regressions"
  pw_fuzz_replay run-fuzz.sh '=== fast path differs' differs "$fuzzer" "${regressions[@]}"
  echo "run-fuzz.sh: every saved input agrees"
fi

echo "run-fuzz.sh: fuzzing for ${seconds} s with ${jobs} process(es)"
fork=()
((jobs > 1)) && fork=(-fork="$jobs")
pw_fuzz run-fuzz.sh '=== fast path differs' fuzz/regressions \
  '^(#[0-9]+ +DONE|stat::number_of_executed_units|stat::peak_rss_mb|=== fast path differs|INFO: fuzzed for)' \
  "$fuzzer" "${fork[@]}" -max_total_time="$seconds" -max_len=4096 -len_control=0 -timeout=120 \
  -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix="$artifacts/" \
  "$corpus" "$root/fuzz/regressions"
echo "run-fuzz.sh: no difference found"
