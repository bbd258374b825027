#!/usr/bin/env bash
# Builds pwPolyDensity into build/ of this checkout, Octave module included,
# and runs the Octave demo on the bundled sample: a printed summary, and the
# plot in build/pwPolyDensity-demo.png when Octave can draw without a display.
#
# Installs, on Debian and its derivatives, whatever the build needs and is
# missing (scripts/install-deps.sh: compilers, CMake, GoogleTest, Octave,
# gnuplot).
# Safe to run again: installed packages and an existing build/ are reused.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build"
bash "$root/scripts/install-deps.sh"

# PWPOLY_BUILD_OCTAVE is set explicitly: a build/ configured before Octave was
# installed has the option cached OFF.
cmake -S "$root" -B "$build" -DPWPOLY_BUILD_OCTAVE=ON
cmake --build "$build" -j"$(nproc)"

PWPOLY_DEMO_DATA="$root/data/sample.txt" \
PWPOLY_DEMO_PNG="$build/pwPolyDensity-demo.png" \
  octave-cli --no-gui --norc --no-history --quiet --path "$build" "$root/octave/demo_pwPolyDensity.m"
