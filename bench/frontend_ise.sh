#!/usr/bin/env bash
# Integrated squared error of pwPolyDensityFit against the true density, for
# a smooth two-bump mixture, the claw, Beta(2, 2), a step density and Exp(1)
# (a hard edge), with n = 1000 and 10000 and five seeds, for Shifts 1, 4, 8
# and 16, beside R's density() with bw = "SJ" on the same samples (drawn
# once by R and written to files) and the same points. Prints a Markdown table of the mean ISE
# over the seeds (the best of a row in bold) and writes it to DIR/table.md.
#
# Usage: bench/frontend_ise.sh [BUILD_DIR]   (default build/; the Octave
#        module pwPolyDensity.mex must be built there)
# Environment: PWPOLY_ISE_DIR, the working folder (default BUILD_DIR/frontend-ise).
# Installs r-base-core when missing (Debian). About two and a half minutes.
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
octave-cli --no-gui --norc --no-history --quiet --path "$build" --path "$root/octave" \
  "$root/bench/frontend_ise.m" "$work"
Rscript "$root/bench/frontend_ise.R" table "$work"
