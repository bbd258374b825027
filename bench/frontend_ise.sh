#!/usr/bin/env bash
# Integrated squared error of pwPolyDensityFit against the true density,
# with its defaults and with the defaults it had before the windows (the
# plain estimate at nBins 512), beside R's density() with bw = "SJ" on the
# same samples (drawn once by R and written to files) and the same points:
# sixteen rows (smooth mixtures, Beta(2, 2), a step density, Exp(1)'s hard
# edge, rounded data, t(3), Cauchy, the mean of three uniforms, an atom at
# an edge), five seeds each; and over fifty seeds of the smooth rows the
# largest step at a split point in units of the peak; and the defaults with
# the penalty by cross-validation ('Penalty', 'cv') on the ISE samples.
# Prints the Markdown tables (mean ISE, the best of a row in bold; steps;
# seconds per fit; cross-validation) and writes them to DIR/table.md.
#
# Usage: bench/frontend_ise.sh [BUILD_DIR]   (default build/; the Octave
#        module pwPolyDensity.mex must be built there)
# Environment: PWPOLY_ISE_DIR, the working folder (default BUILD_DIR/frontend-ise);
# PWPOLY_ISE_JOBS, Octave processes at once (default: the cores).
# Installs r-base-core when missing (Debian). About 30 seconds on 14 cores
# (bench/frontend_ise.R lists the rows).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
work="${PWPOLY_ISE_DIR:-$build/frontend-ise}"

if [[ ! -f "$build/pwPolyDensity.mex" ]]; then
  echo "frontend_ise.sh: no $build/pwPolyDensity.mex; build with -DPWPOLY_BUILD_OCTAVE=ON first" >&2
  exit 1
fi
if ! command -v Rscript >/dev/null; then
  as_root=()
  [[ $(id -u) -ne 0 ]] && as_root=(sudo)
  echo "frontend_ise.sh: installing r-base-core"
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq r-base-core
fi

rm -rf "$work"
mkdir -p "$work"
Rscript "$root/bench/frontend_ise.R" samples "$work"
# One Octave process per core, each on every M-th sample.
jobs="${PWPOLY_ISE_JOBS:-$(nproc)}"
pids=()
for ((k = 1; k <= jobs; k++)); do
  octave-cli --no-gui --norc --no-history --quiet --path "$build" --path "$root/octave" \
    "$root/bench/frontend_ise.m" "$work" "$k" "$jobs" &
  pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid"; done
Rscript "$root/bench/frontend_ise.R" table "$work"
