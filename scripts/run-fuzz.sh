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
seconds="${1:-${PWPOLY_FUZZ_SECONDS:-60}}"
build="${PWPOLY_FUZZ_BUILD_DIR:-$root/build-fuzz}"
jobs="${PWPOLY_FUZZ_JOBS:-1}"
sanitize=OFF
[[ "${PWPOLY_FUZZ_SANITIZE:-0}" == 1 ]] && sanitize=ON

if ! [[ "$seconds" =~ ^[0-9]+$ && "$seconds" -gt 0 ]]; then
  echo "run-fuzz.sh: the fuzzing time must be a positive number of seconds, not '$seconds'" >&2
  exit 2
fi
if ! [[ "$jobs" =~ ^[0-9]+$ && "$jobs" -gt 0 ]]; then
  echo "run-fuzz.sh: PWPOLY_FUZZ_JOBS must be a positive number, not '$jobs'" >&2
  exit 2
fi

packages=(build-essential cmake clang libclang-rt-14-dev)
missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
if ((${#missing[@]} > 0)); then
  if ! command -v apt-get >/dev/null 2>&1; then
    echo "run-fuzz.sh: missing packages (${missing[*]}) and no apt-get to install them" >&2
    exit 1
  fi
  as_root=()
  if [[ $(id -u) -ne 0 ]]; then
    if ! command -v sudo >/dev/null 2>&1; then
      echo "run-fuzz.sh: installing ${missing[*]} needs root or sudo" >&2
      exit 1
    fi
    as_root=(sudo)
  fi
  echo "run-fuzz.sh: installing ${missing[*]}"
  "${as_root[@]}" apt-get update -qq
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Every option is passed explicitly, so a reused build directory cannot keep a
# cached choice from an earlier configuration.
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release \
  -DPWPOLY_BUILD_FUZZERS=ON -DPWPOLY_BUILD_FUZZ_REPLAY=OFF -DPWPOLY_SANITIZE="$sanitize" \
  -DPWPOLY_BUILD_TESTS=OFF -DPWPOLY_BUILD_BENCHMARKS=OFF >"$build.configure.log" 2>&1 || {
  cat "$build.configure.log" >&2
  exit 1
}
cmake --build "$build" --target pwpoly_fuzz_fast_vs_oracle -j"${JOBS:-$(nproc 2>/dev/null || echo 2)}"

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
  set +e
  "$fuzzer" "${regressions[@]}" >"$build/fuzz-replay.log" 2>&1
  status=$?
  set -e
  if [[ $status -ne 0 ]]; then
    grep -A 12 '=== fast path differs' "$build/fuzz-replay.log" >&2 || tail -n 40 "$build/fuzz-replay.log" >&2
    echo "run-fuzz.sh: a saved input differs again (exit $status)" >&2
    exit "$status"
  fi
  echo "run-fuzz.sh: every saved input agrees"
fi

echo "run-fuzz.sh: fuzzing for ${seconds} s with ${jobs} process(es)"
fork=()
((jobs > 1)) && fork=(-fork="$jobs")
set +e
"$fuzzer" "${fork[@]}" -max_total_time="$seconds" -max_len=4096 -len_control=0 -timeout=120 \
  -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix="$artifacts/" \
  "$corpus" "$root/fuzz/regressions" 2>"$build/fuzz-last.log"
status=$?
set -e
grep -E '^(#[0-9]+ +DONE|stat::number_of_executed_units|stat::peak_rss_mb|=== fast path differs|INFO: fuzzed for)' \
  "$build/fuzz-last.log" || true
if [[ $status -ne 0 ]]; then
  echo "run-fuzz.sh: the fuzzer stopped with exit $status; the full log is $build/fuzz-last.log" >&2
  grep -A 12 '=== fast path differs' "$build/fuzz-last.log" >&2 || tail -n 40 "$build/fuzz-last.log" >&2
  echo "run-fuzz.sh: the failing input is in $artifacts/; copy it to fuzz/regressions/ to keep it checked" >&2
  exit "$status"
fi
echo "run-fuzz.sh: no difference found"
