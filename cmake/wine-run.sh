#!/bin/sh
# Runs a Windows program under Wine, quietly, in the Wine prefix PREFIX (the
# build tree's own), and makes that prefix first if it is not there yet: once,
# under a lock, since the tests start many programs at the same time.
# Usage: wine-run.sh PREFIX PROGRAM [ARGUMENT ...]
set -e
prefix=$1
shift
export WINEPREFIX="$prefix" WINEDEBUG=-all
# No offer to install the .NET and HTML engines, which nothing here uses.
export WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -e "$prefix.ready" ]; then
  mkdir -p "$(dirname "$prefix")"
  (
    flock 9
    if [ ! -e "$prefix.ready" ]; then
      if ! wineboot --init >/dev/null 2>&1; then
        echo "wine-run.sh: wineboot could not make the Wine prefix $prefix" >&2
        exit 1
      fi
      wineserver --wait
      touch "$prefix.ready"
    fi
  ) 9>"$prefix.lock"
fi
exec wine "$@"
