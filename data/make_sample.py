#!/usr/bin/env python3
"""Regenerates data/sample.txt, the bundled demo sample.

500 draws from the two-component beta mixture

    f(x) = 0.6 * Beta(x; 2, 6) + 0.4 * Beta(x; 9, 3),   x in [0, 1],

with Python's Mersenne Twister seeded with 20261222, sorted ascending and
written one per line with 17 significant digits.
"""
import random
import sys

rng = random.Random(20261222)
values = []
for _ in range(500):
    if rng.random() < 0.6:
        values.append(rng.betavariate(2, 6))
    else:
        values.append(rng.betavariate(9, 3))
values.sort()
out = open(sys.argv[1], "w") if len(sys.argv) > 1 else sys.stdout
for v in values:
    out.write("%.17g\n" % v)
