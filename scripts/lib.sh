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
