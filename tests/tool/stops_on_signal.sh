#!/bin/sh
# The tool ends at once on SIGINT and on SIGTERM while it fits, with nothing
# on standard output: a fit of 10^6 values with --progress, the signal sent
# once its first progress line is out, and the tool's status read back.
# Usage: stops_on_signal.sh TOOL WORK
set -u
tool=$1 work=$2
mkdir -p "$work"
awk 'BEGIN { srand(5); for (i = 0; i < 1000000; i++) print rand() * rand() }' > "$work/data.txt"
for signal in INT TERM; do
  rm -f "$work/out.txt" "$work/err.txt"
  # A background command of a script starts with SIGINT ignored: env gives
  # it the default disposition a command typed at a terminal has.
  env --default-signal=INT "$tool" --progress "$work/data.txt" > "$work/out.txt" 2> "$work/err.txt" &
  pid=$!
  tries=0
  until grep -q "pwpoly-density: " "$work/err.txt" 2>/dev/null; do
    tries=$((tries + 1))
    if [ "$tries" -gt 600 ]; then echo "no progress line within 60 s"; kill -9 "$pid"; exit 1; fi
    sleep 0.1
  done
  kill -"$signal" "$pid"
  wait "$pid"
  status=$?
  case $signal in INT) expected=130 ;; TERM) expected=143 ;; esac
  if [ "$status" -ne "$expected" ]; then
    echo "SIG$signal: status $status, expected $expected (ended by the signal)"; exit 1
  fi
  if [ -s "$work/out.txt" ]; then echo "SIG$signal: something on standard output"; exit 1; fi
done
echo "the tool ended on SIGINT and SIGTERM with nothing on standard output"
