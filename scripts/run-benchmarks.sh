#!/usr/bin/env bash
# Builds and runs the benchmarks (fast fitting path against the straightforward
# form, side by side, with peak memory of the large cases), then prints a
# Markdown table of the medians. About two minutes.
#
# Usage: scripts/run-benchmarks.sh [Google Benchmark options, e.g. --benchmark_filter=BM_Fast]
# Environment: PWPOLY_BENCH_BUILD_DIR (default build-bench/ in this checkout).
# Installs build-essential, cmake and libbenchmark-dev when missing (Debian).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${PWPOLY_BENCH_BUILD_DIR:-$root/build-bench}"

missing=()
for package in build-essential cmake libbenchmark-dev; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
if ((${#missing[@]} > 0)); then
  as_root=()
  [[ $(id -u) -ne 0 ]] && as_root=(sudo)
  echo "run-benchmarks.sh: installing ${missing[*]}"
  "${as_root[@]}" apt-get update -qq
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DPWPOLY_BUILD_BENCHMARKS=ON \
  -DPWPOLY_BUILD_TESTS=OFF -DPWPOLY_SANITIZE=OFF >"$build.configure.log" 2>&1 || {
  cat "$build.configure.log" >&2
  exit 1
}
cmake --build "$build" --target pwpoly_bench -j"$(nproc 2>/dev/null || echo 2)"

# The full report goes to a file; the summary table is the end of it.
"$build/pwpoly_bench" --benchmark_color=false "$@" | tee "$build/bench-last.txt" |
  sed -n '/^Summary/,$p'
echo
echo "run-benchmarks.sh: full report in $build/bench-last.txt"
