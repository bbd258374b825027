# shellcheck shell=bash
# Shared by the scripts beside it; source it, do not run it:
#   source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
# Plain functions only: nothing runs on sourcing, and the caller's
# `set -euo pipefail` holds inside them (none is meant for an `if` or `||`).

# Whether $1 is a positive whole number, written without leading zeros (which
# bash arithmetic would read as octal).
pw_positive() {
  [[ "$1" =~ ^[1-9][0-9]*$ ]]
}

# pw_jobs SCRIPT [VARIABLE ...]: prints the number of parallel jobs, the value
# of the first of the VARIABLEs (default JOBS) that is set and not empty, else
# the number of cores. Not a positive number: says so as SCRIPT and exits 2.
# Use it in a plain assignment, jobs="$(pw_jobs x.sh)", so that the exit
# stops the caller too.
pw_jobs() {
  local script=$1 name value=""
  shift
  (($# > 0)) || set -- JOBS
  for name in "$@"; do
    value="${!name:-}"
    [[ -n "$value" ]] && break
  done
  value="${value:-$(nproc 2>/dev/null || echo 2)}"
  if ! pw_positive "$value"; then
    echo "$script: $name must be a positive number, not '$value'" >&2
    exit 2
  fi
  echo "$value"
}

# pw_missing_packages PACKAGE ...: sets the array `missing` to those of the
# Debian PACKAGEs that dpkg does not list as installed.
pw_missing_packages() {
  local package
  missing=()
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
      missing+=("$package")
  done
}

# pw_apt_install [APT-OPTION ...] PACKAGE ...: installs with apt-get, through
# sudo unless root; adds the i386 architecture first when a PACKAGE is an
# i386 one (name:i386) and dpkg does not have it yet.
pw_apt_install() {
  local as_root=()
  [[ $(id -u) -ne 0 ]] && as_root=(sudo)
  if [[ " $*" == *":i386"* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    "${as_root[@]}" dpkg --add-architecture i386
  fi
  "${as_root[@]}" apt-get update -qq
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$@"
}

# pw_fuzz_failure LOG MARKER: shows a failed libFuzzer run on stderr: the
# fuzzer's own report (the lines from MARKER on), else the end of the log.
pw_fuzz_failure() {
  grep -A 12 -- "$2" "$1" >&2 || tail -n 40 "$1" >&2
}

# pw_fuzz_replay SCRIPT MARKER VERB FUZZER INPUT ...: runs the libFuzzer
# binary FUZZER once on each saved INPUT, logging to fuzz-replay.log beside
# it. When one fails, shows why and "SCRIPT: a saved input VERB again" and
# exits with the fuzzer's status.
pw_fuzz_replay() {
  local script=$1 marker=$2 verb=$3 fuzzer=$4 log status=0
  shift 4
  log="$(dirname "$fuzzer")/fuzz-replay.log"
  "$fuzzer" "$@" >"$log" 2>&1 || status=$?
  if ((status != 0)); then
    pw_fuzz_failure "$log" "$marker"
    echo "$script: a saved input $verb again (exit $status)" >&2
    exit "$status"
  fi
}

# pw_fuzz SCRIPT MARKER SAVED STATS FUZZER ARG ...: fuzzes with FUZZER ARGs
# (its options, then the corpus directories), its report in fuzz-last.log
# beside FUZZER; prints the report's lines that match the extended regular
# expression STATS. When the fuzzer fails, says where the log is, shows why,
# and that the input it left in fuzz-artifacts/ beside FUZZER can be kept in
# SAVED, then exits with the fuzzer's status.
pw_fuzz() {
  local script=$1 marker=$2 saved=$3 stats=$4 fuzzer=$5 dir log status=0
  shift 5
  dir="$(dirname "$fuzzer")"
  log="$dir/fuzz-last.log"
  "$fuzzer" "$@" 2>"$log" || status=$?
  grep -E -- "$stats" "$log" || true
  if ((status != 0)); then
    echo "$script: the fuzzer stopped with exit $status; the full log is $log" >&2
    pw_fuzz_failure "$log" "$marker"
    echo "$script: the failing input is in $dir/fuzz-artifacts/; copy it to $saved/ to keep it checked" >&2
    exit "$status"
  fi
}

# pw_sanitized_fuzz SCRIPT WHAT TARGET BUILD REGRESSIONS SECONDS MAX_LEN DONE:
# configures BUILD with clang, AddressSanitizer and UBSan and the libFuzzer
# targets, builds TARGET, replays every file of fuzz/REGRESSIONS, fuzzes for
# SECONDS with inputs of at most MAX_LEN bytes (the corpus in BUILD) and says
# DONE. The fuzzer's reports start with "=== WHAT:"; the failing input is
# left in BUILD/fuzz-artifacts/. Parallel build jobs: PWPOLY_JOBS, else JOBS.
pw_sanitized_fuzz() {
  local script=$1 what=$2 target=$3 build=$4 regressions=$5 seconds=$6 max_len=$7 done=$8
  local root build_jobs fuzzer corpus artifacts
  root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
  if ! pw_positive "$seconds"; then
    echo "$script: the fuzzing time must be a positive number of seconds, not '$seconds'" >&2
    exit 2
  fi
  build_jobs="$(pw_jobs "$script" PWPOLY_JOBS JOBS)"
  if ! command -v clang++ >/dev/null 2>&1; then
    echo "$script: clang++ is missing (apt-get install clang libclang-rt-14-dev)" >&2
    exit 1
  fi
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DPWPOLY_SANITIZE=ON \
    -DPWPOLY_BUILD_FUZZERS=ON -DPWPOLY_BUILD_FUZZ_REPLAY=OFF -DPWPOLY_BUILD_TESTS=OFF \
    -DPWPOLY_BUILD_BENCHMARKS=OFF -DPWPOLY_BUILD_OCTAVE=OFF >"$build.configure.log" 2>&1 || {
    cat "$build.configure.log" >&2
    exit 1
  }
  cmake --build "$build" --target "$target" -j"$build_jobs"

  fuzzer="$build/$target"
  corpus="$build/fuzz-corpus"
  artifacts="$build/fuzz-artifacts"
  mkdir -p "$corpus" "$artifacts"
  export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"

  echo "$script: replaying fuzz/$regressions"
  pw_fuzz_replay "$script" "=== $what" fails "$fuzzer" "$root/fuzz/$regressions"/*

  echo "$script: fuzzing for ${seconds} s"
  pw_fuzz "$script" "=== $what" "fuzz/$regressions" \
    '^(#[0-9]+ +DONE|stat::number_of_executed_units|stat::peak_rss_mb|INFO: fuzzed for)' \
    "$fuzzer" -max_total_time="$seconds" -max_len="$max_len" -timeout=20 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$artifacts/" \
    "$corpus" "$root/fuzz/$regressions"
  echo "$script: $done"
}
