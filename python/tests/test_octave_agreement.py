"""density() and the Octave function pwPolyDensityFit give the same bits on
the same raw data and options.

Environment (set by CTest): PWPOLY_OCTAVE_CLI, octave-cli;
PWPOLY_MODULE_DIR, the directory of the built pwPolyDensity.mex;
PWPOLY_OCTAVE_FRONTEND_DIR, the directory of pwPolyDensityFit.m.
"""
import math
import os
import subprocess

import numpy as np
import pytest

import pwpolydensity
from conftest import bits

# Python options, the same options in Octave, why.
CASES = [
    ({}, "", "defaults"),
    ({"shifts": 4}, ", 'Shifts', 4", "shifts with the default support"),
    ({"support": "positive", "num_points": 100}, ", 'Support', 'positive', 'NumPoints', 100",
     "'positive' and a rounded num_points"),
    ({"support": (-100, 100), "penalty": 2, "max_order": 5, "shifts": 7},
     ", 'Support', [-100 100], 'Penalty', 2, 'MaxPolyOrder', 5, 'Shifts', 7",
     "everything given"),
    ({"max_order": math.inf, "num_points": 4096, "shifts": 16},
     ", 'MaxPolyOrder', Inf, 'NumPoints', 4096, 'Shifts', 16", "no order limit, many shifts"),
    ({"resolution": 0.025}, ", 'Resolution', 0.025", "ties spread over their cells"),
    ({"windows": 4, "num_points": 128}, ", 'Windows', 4, 'NumPoints', 128", "four windows"),
    ({"support": "positive", "windows": 3, "bins": 64}, ", 'Support', 'positive', 'Windows', 3, 'Bins', 64",
     "windows that keep the edge at 0, a given nBins"),
    ({"support": (-100, 100), "windows": 1, "bins": 1024},
     ", 'Support', [-100 100], 'Windows', 1, 'Bins', 1024", "the plain estimate on the model"),
    ({"support": "positive", "resolution": 0.5}, ", 'Support', 'positive', 'Resolution', 0.5",
     "cells cut at 0, overlapping cells"),
    ({"support": "positive", "atoms": "none"}, ", 'Support', 'positive', 'Atoms', 'none'",
     "the zeros kept in the fit"),
    ({"support": "positive", "shifts": 4}, ", 'Support', 'positive', 'Shifts', 4",
     "the atom at 0 beside shifted estimates"),
    ({"penalty": "cv"}, ", 'Penalty', 'cv'", "the penalty chosen by cross-validation"),
    ({"penalty": "cv", "shifts": 2}, ", 'Penalty', 'cv', 'Shifts', 2",
     "cross-validation with the shifts' nBins"),
]


def test_python_and_octave_estimates_have_the_same_bits(tmp_path):
    octave = os.environ.get("PWPOLY_OCTAVE_CLI")
    module_dir = os.environ.get("PWPOLY_MODULE_DIR")
    frontend_dir = os.environ.get("PWPOLY_OCTAVE_FRONTEND_DIR")
    if not (octave and module_dir and frontend_dir):
        # CTest runs this file only where Octave, the module and the function
        # are all present, and always sets the three.
        pytest.skip("needs PWPOLY_OCTAVE_CLI, PWPOLY_MODULE_DIR and PWPOLY_OCTAVE_FRONTEND_DIR")
    # Unsorted, with NaN, negative values and ties.
    p = (np.arange(1, 801) * 0.6180339887) % 1
    x = np.concatenate([np.tan((p[:700] - 0.5) * 2.5), 4 + np.round(p[700:] * 20) / 40])
    x[[5, 300]] = np.nan
    x = np.abs(x)  # 'positive' needs data >= 0; the others take any.
    # Twelve zeros, 1.5 %: an atom at 0 on 'positive'.
    x = np.insert(x, [3, 50, 51, 200, 333, 400, 401, 402, 555, 600, 700, 798], 0.0)
    data_file = tmp_path / "x.bin"
    x.tofile(data_file)
    lines = ["warning ('off', 'all');",
             "fid = fopen ('%s', 'r'); x = fread (fid, Inf, 'double'); fclose (fid);" % data_file]
    for i, (_, octave_options, _) in enumerate(CASES):
        lines += ["[f, xi] = pwPolyDensityFit (x%s);" % octave_options,
                  "fid = fopen ('%s', 'w'); fwrite (fid, [f; xi], 'double'); fclose (fid);"
                  % (tmp_path / ("case%d.bin" % i))]
    script = tmp_path / "cases.m"
    script.write_text("\n".join(lines) + "\n")
    subprocess.run([octave, "--no-gui", "--norc", "--no-history", "--quiet", "--path", module_dir,
                    "--path", frontend_dir, str(script)], check=True, cwd=tmp_path)
    for i, (options, _, why) in enumerate(CASES):
        with pytest.warns(pwpolydensity.PwPolyDensityWarning):
            f, xi = pwpolydensity.density(x, **options)
        octave_values = np.fromfile(tmp_path / ("case%d.bin" % i))
        assert bits(np.concatenate([f, xi])) == bits(octave_values), why
