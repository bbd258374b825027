#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, if missing.
# Usage: scripts/install-deps.sh [extra-package ...]
set -euo pipefail

# The build and its tests; Octave is the real host of the module, gnuplot
# draws the demo's plot without a display. pkgconf and the Python packages
# (for /usr/bin/python3) serve the install test and the Python package's tests.
packages=(build-essential cmake libgtest-dev libgmock-dev libbenchmark-dev
          octave liboctave-dev gnuplot-nox
          pkgconf python3-numpy python3-pytest python3-pip python3-setuptools python3-wheel
          python3-venv "$@")

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
