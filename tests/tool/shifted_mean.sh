#!/bin/sh
# The mean of S shifted estimates as the front ends compute it, from the
# tool's plain call: the unit data in FILE moved by m_k = (k * (N / 8)) / S
# output cells, k = 0 .. S-1, wrapped around 1, each estimate rotated back by
# m_k cells onto the unshifted grid, summed in k's order and divided by S.
# Prints the unshifted estimate's positions and the means, as the tool does.
# Usage: shifted_mean.sh TOOL FILE N S WORK
set -e
tool=$1 file=$2 n=$3 s=$4 work=$5
k=0
while [ "$k" -lt "$s" ]; do
  m=$(( (k * (n / 8)) / s ))
  # v - 1 is exact for 1 < v <= 2.
  awk -v m="$m" -v n="$n" '{ v = $1 + m / n
    if (v > 1) v = v - 1
    printf "%.17g\n", v }' "$file" | sort -g |
    "$tool" --support none --bins "$n" > "$work/shifted_$k.txt"
  echo "$m" > "$work/cells_$k.txt"
  k=$((k + 1))
done
k=0
while [ "$k" -lt "$s" ]; do
  cat "$work/cells_$k.txt" "$work/shifted_$k.txt"
  k=$((k + 1))
done | awk -v n="$n" -v s="$s" '
  # Each block: its shift m, then its n lines of position and value.
  line == 0 { m = $1
    line = 1
    next }
  { i = line - 1
    if (k == 0) { position[i] = $1
      sum[i] = $2 }
    else { j = (i + n - m) % n
      sum[j] = sum[j] + $2 }
    line = line + 1
    if (line > n) { line = 0
      k = k + 1 } }
  END { for (i = 0; i < n; i++) printf "%.17g %.17g\n", position[i], sum[i] / s }'
