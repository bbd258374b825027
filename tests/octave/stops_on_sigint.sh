#!/bin/sh
# Ctrl-C stops a long fit of the model's module and Octave goes on: a fit of
# 3 million values started in octave-cli, SIGINT sent once it runs, and the
# script's own lines after the error read back.
# Usage: stops_on_sigint.sh OCTAVE-CLI MODULE_DIR FRONT_END_DIR WORK
set -u
octave=$1 modules=$2 frontend=$3 work=$4
mkdir -p "$work"
cat > "$work/long_fit.m" <<'SCRIPT'
x = sqrt (-2 * log (rand (3e6, 1))) .* cos (2 * pi * rand (3e6, 1));
printf ('started\n'); fflush (stdout);
try
  pwPolyDensityFit (x);
  printf ('finished\n');
catch e
  printf ('caught %s\n', e.identifier);
end
printf ('alive\n');
SCRIPT
# A background command of a script starts with SIGINT ignored: env gives it
# the default disposition of a command typed at a terminal.
env --default-signal=INT "$octave" --no-gui --norc --no-history --quiet --path "$modules" \
  --path "$frontend" "$work/long_fit.m" > "$work/log.txt" 2>&1 &
pid=$!
tries=0
until grep -q started "$work/log.txt" 2>/dev/null; do
  tries=$((tries + 1))
  if [ "$tries" -gt 600 ]; then echo "the script did not start within 60 s"; kill -9 "$pid"; exit 1; fi
  sleep 0.1
done
sleep 1
kill -INT "$pid"
wait "$pid"
cat "$work/log.txt"
grep -q "caught pwPolyDensityModel:interrupted" "$work/log.txt" || { echo "not interrupted"; exit 1; }
grep -q "^alive" "$work/log.txt" || { echo "Octave did not go on after the error"; exit 1; }
