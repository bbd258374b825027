#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, if missing.
# Usage: scripts/install-deps.sh [extra-package ...]
set -euo pipefail
# shellcheck source=scripts/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

# The build and its tests; Octave is the real host of the module, gnuplot
# draws the demo's plot without a display. pkgconf and the Python packages
# (for /usr/bin/python3) serve the install test and the Python package's tests.
packages=(build-essential cmake libgtest-dev libgmock-dev libbenchmark-dev
          octave liboctave-dev gnuplot-nox
          pkgconf python3-numpy python3-pytest python3-pip python3-setuptools python3-wheel
          python3-venv "$@")
# The Windows build: mingw-w64 for 32-bit Windows, GoogleTest's sources to
# build for it, and Wine with its 32-bit part to run the tests.
packages+=(g++-mingw-w64-i686 binutils-mingw-w64-i686 googletest wine wine32:i386)
# The 32-bit x86 and PowerPC cross builds: their compilers, qemu-ppc to run
# the PowerPC tests, and the i386 C and C++ runtime to run the 32-bit x86
# tests natively.
packages+=(g++-i686-linux-gnu g++-powerpc-linux-gnu qemu-user
           libc6:i386 libstdc++6:i386)

pw_missing_packages "${packages[@]}"
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
# wine32 and the i386 runtime are i386 packages: pw_apt_install adds the
# architecture.
pw_apt_install "${missing[@]}"
