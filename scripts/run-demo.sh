#!/usr/bin/env bash
# Builds the Octave module into build/ of this checkout (only the module: no
# tests, benchmarks or tools) and runs the Octave demo on the bundled sample:
# a printed summary, and the plot in build/pwPolyDensity-demo.png when Octave
# can draw without a display. Says how long the build and the whole run took.
#
# Installs, on Debian and its derivatives, whatever the build needs and is
# missing (scripts/install-deps.sh: compilers, CMake, GoogleTest, Octave,
# gnuplot).
# Safe to run again: installed packages and an existing build/ are reused.
#
# Environment: JOBS, parallel compile jobs (default: the number of cores).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build"
# shellcheck source=scripts/lib.sh
source "$root/scripts/lib.sh"
jobs="$(pw_jobs run-demo.sh)"
SECONDS=0
bash "$root/scripts/install-deps.sh"

# PWPOLY_BUILD_OCTAVE is set explicitly: a build/ configured before Octave was
# installed has the option cached OFF.
build_start=$SECONDS
cmake -S "$root" -B "$build" -DPWPOLY_BUILD_OCTAVE=ON
cmake --build "$build" --target pwpoly_octave_module -j"$jobs"
echo "run-demo.sh: configured and built the Octave module in $((SECONDS - build_start)) s with $jobs jobs"

PWPOLY_DEMO_DATA="$root/data/sample.txt" \
PWPOLY_DEMO_PNG="$build/pwPolyDensity-demo.png" \
  octave-cli --no-gui --norc --no-history --quiet --path "$build" "$root/octave/demo_pwPolyDensity.m"
echo "run-demo.sh: done in $SECONDS s"
