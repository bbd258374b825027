#!/usr/bin/env bash
# Builds and runs the benchmarks (fast fitting path against the straightforward
# form, side by side, with peak memory of the large cases), then prints a
# Markdown table of the medians, and plots time against n (log-log) into
# bench/results/speed-vs-n.png with its data in bench/results/speed-vs-n.csv
# (gnuplot; skipped when it is missing). About half an hour: n = 1 000 000
# with the default order limit alone takes minutes.
#
# Usage: scripts/run-benchmarks.sh [Google Benchmark options, e.g. --benchmark_filter=BM_Fast]
# Environment: PWPOLY_BENCH_BUILD_DIR (default build-bench/ in this checkout).
# Installs build-essential, cmake and libbenchmark-dev when missing (Debian).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=scripts/lib.sh
source "$root/scripts/lib.sh"
build="${PWPOLY_BENCH_BUILD_DIR:-$root/build-bench}"

pw_missing_packages build-essential cmake libbenchmark-dev
if ((${#missing[@]} > 0)); then
  echo "run-benchmarks.sh: installing ${missing[*]}"
  pw_apt_install --no-install-recommends "${missing[@]}"
fi

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DPWPOLY_BUILD_BENCHMARKS=ON \
  -DPWPOLY_BUILD_TESTS=OFF -DPWPOLY_SANITIZE=OFF >"$build.configure.log" 2>&1 || {
  cat "$build.configure.log" >&2
  exit 1
}
cmake --build "$build" --target pwpoly_bench -j"$(nproc 2>/dev/null || echo 2)"

# The full report goes to a file; the summary table is the end of it. The
# benchmark writes bench-scaling.csv into its working directory.
(cd "$build" && ./pwpoly_bench --benchmark_color=false "$@") | tee "$build/bench-last.txt" |
  sed -n '/^Summary/,$p'
echo
echo "run-benchmarks.sh: full report in $build/bench-last.txt"

results="$root/bench/results"
if [[ -s "$build/bench-scaling.csv" ]] && command -v gnuplot >/dev/null; then
  mkdir -p "$results"
  cp "$build/bench-scaling.csv" "$results/speed-vs-n.csv"
  gnuplot <<GNUPLOT
set terminal pngcairo size 900,600 noenhanced font ",11"
set output "$results/speed-vs-n.png"
set datafile separator ","
set logscale xy
set format x "10^{%L}"
set format y "%g"
set xlabel "n (observations)"
set ylabel "seconds per call (median, one thread)"
set title "pwPolyDensity: time against n (this machine, shared; noisy)"
set key top left
set grid
set terminal pngcairo size 900,600 enhanced font ",11"
plot "$results/speed-vs-n.csv" using 2:(strcol(1) eq "defaults" ? \$3 : 1/0) with linespoints lw 2 pt 7 title "fast, defaults (maxPolyOrder n)", \
     "" using 2:(strcol(1) eq "defaults" && \$4 > 0 ? \$4 : 1/0) with linespoints lw 2 pt 5 dt 2 title "straightforward, defaults", \
     "" using 2:(strcol(1) eq "40 orders (nBins 1024)" ? \$3 : 1/0) with linespoints lw 2 pt 9 title "fast, 40 orders (nBins 1024)", \
     "" using 2:(strcol(1) eq "40 orders (nBins 1024)" && \$4 > 0 ? \$4 : 1/0) with linespoints lw 2 pt 11 dt 2 title "straightforward, 40 orders", \
     "" using 2:(strcol(1) eq "claw defaults" ? \$3 : 1/0) with linespoints lw 2 pt 6 title "fast, claw, defaults", \
     "" using 2:(strcol(1) eq "claw 40 orders (nBins 1024)" ? \$3 : 1/0) with linespoints lw 2 pt 8 title "fast, claw, 40 orders (nBins 1024)"
GNUPLOT
  echo "run-benchmarks.sh: plot in $results/speed-vs-n.png"
fi
