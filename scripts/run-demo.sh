#!/usr/bin/env bash
# Builds pwPolyDensity into build/ of this checkout, Octave module included,
# and runs the Octave demo on the bundled sample: a printed summary, and the
# plot in build/pwPolyDensity-demo.png when Octave can draw without a display.
#
# Installs, on Debian and its derivatives, whatever of these is missing:
# build-essential cmake libgtest-dev octave liboctave-dev gnuplot-nox.
# Safe to run again: installed packages and an existing build/ are reused.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build"
packages=(build-essential cmake libgtest-dev octave liboctave-dev gnuplot-nox)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done

if ((${#missing[@]} > 0)); then
  if ! command -v apt-get >/dev/null 2>&1; then
    echo "run-demo.sh: missing packages (${missing[*]}) and no apt-get to install them" >&2
    exit 1
  fi
  as_root=()
  if [[ $(id -u) -ne 0 ]]; then
    if ! command -v sudo >/dev/null 2>&1; then
      echo "run-demo.sh: installing ${missing[*]} needs root or sudo" >&2
      exit 1
    fi
    as_root=(sudo)
  fi
  echo "run-demo.sh: installing ${missing[*]}"
  "${as_root[@]}" apt-get update
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
fi

# PWPOLY_BUILD_OCTAVE is set explicitly: a build/ configured before Octave was
# installed has the option cached OFF.
cmake -S "$root" -B "$build" -DPWPOLY_BUILD_OCTAVE=ON
cmake --build "$build" -j"$(nproc)"

PWPOLY_DEMO_DATA="$root/data/sample.txt" \
PWPOLY_DEMO_PNG="$build/pwPolyDensity-demo.png" \
  octave-cli --no-gui --norc --no-history --quiet --path "$build" "$root/octave/demo_pwPolyDensity.m"
