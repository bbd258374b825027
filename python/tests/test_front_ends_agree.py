"""Python, the Octave functions and the command-line tool fit the same model
from the same raw data, and give the same bits for every function and the
same draws on one saved model.

Environment (set by CTest): PWPOLY_TOOL, the built pwpoly-density; and where
Octave is there, PWPOLY_OCTAVE_CLI, PWPOLY_MODULE_DIR (the built modules) and
PWPOLY_OCTAVE_FRONTEND_DIR (pwPolyDensityFit.m and the model's functions).
"""
import os
import subprocess

import numpy as np
import pytest

import pwpolydensity
from conftest import bits

# Raw data in its own units, unsorted, with ties.
P = (np.arange(1, 1201) * 0.6180339887) % 1
X = np.concatenate([3 + 2 * np.tan((P[:900] - 0.5) * 2.4), 9 + np.round(P[900:] * 12) / 8])
POINTS = np.concatenate([np.linspace(-4, 13, 41), [X.min(), X.max(), np.nan]])
PROBABILITIES = np.array([0, 1e-9, 0.01, 0.25, 0.5, 0.75, 0.99, 1 - 1e-9, 1])

# The tool's --function names, the Python method, the Octave 'Function'.
FUNCTIONS = [
    ("pdf", "pdf", "pdf"),
    ("logpdf", "logpdf", "logpdf"),
    ("cdf", "cdf", "cdf"),
    ("survivor", "sf", "survivor"),
    ("cumhazard", "cumhazard", "cumhazard"),
    ("quantile", "ppf", "icdf"),
]
SEED, DRAWS = 20270102, 64


def _tool():
    tool = os.environ.get("PWPOLY_TOOL")
    if not tool:
        pytest.skip("needs PWPOLY_TOOL")
    return tool


def _octave():
    names = ("PWPOLY_OCTAVE_CLI", "PWPOLY_MODULE_DIR", "PWPOLY_OCTAVE_FRONTEND_DIR")
    values = [os.environ.get(n) for n in names]
    if not all(values):
        pytest.skip("needs Octave: " + ", ".join(names))
    return values


def _read_values(text):
    """The last column of each line, as doubles (17 digits read back exactly)."""
    return np.array([float(line.split()[-1]) for line in text.splitlines() if line.strip()])


def _run_octave(tmp_path, lines):
    octave, module_dir, frontend_dir = _octave()
    script = tmp_path / "script.m"
    script.write_text("\n".join(["warning ('off', 'all');"] + lines) + "\n")
    subprocess.run([octave, "--no-gui", "--norc", "--no-history", "--quiet", "--path", module_dir,
                    "--path", frontend_dir, str(script)], check=True, cwd=tmp_path)


def test_python_and_the_tool_fit_the_same_model_text(tmp_path):
    data = tmp_path / "x.txt"
    np.savetxt(data, X, fmt="%.17g")
    model_file = tmp_path / "tool.model"
    subprocess.run([_tool(), "--shifts", "4", "--model-out", str(model_file), str(data)],
                   check=True, stdout=subprocess.DEVNULL)
    num_points = 1024  # the tool's default: the largest power of two not above n
    fitted = pwpolydensity.fit(X, num_points=num_points, shifts=4)
    assert fitted.to_text() == model_file.read_text()


@pytest.mark.parametrize("tool_options, options, why", [
    ([], {}, "the defaults: the plain estimate has pieces, so 48 windows"),
    (["--windows", "5", "--support", "-5", "15"], {"windows": 5, "support": (-5, 15)},
     "five windows around a given support"),
    (["--windows", "1"], {"windows": 1}, "the plain estimate"),
    (["--penalty", "cv"], {"penalty": "cv"}, "the penalty chosen by cross-validation"),
])
def test_python_and_the_tool_choose_the_same_windows(tmp_path, tool_options, options, why):
    data = tmp_path / "x.txt"
    np.savetxt(data, X, fmt="%.17g")
    model_file = tmp_path / "tool.model"
    run = subprocess.run([_tool()] + tool_options + ["--model-out", str(model_file), str(data)],
                         check=True, stdout=subprocess.PIPE, text=True)
    # Both fit with nBins 1024, the largest power of two not above n.
    fitted = pwpolydensity.fit(X, **options)
    assert fitted.to_text() == model_file.read_text(), why
    # The tool's grid holds the model's density at its positions.
    lines = [line.split() for line in run.stdout.splitlines()]
    positions = np.array([float(p) for p, _ in lines])
    values = np.array([float(v) for _, v in lines])
    assert len(lines) == 1024
    if options.get("windows", "auto") != 1:
        assert bits(values) == bits(fitted.pdf(positions)), why


def test_python_and_octave_fit_the_same_model_text(tmp_path):
    X.tofile(tmp_path / "x.bin")
    _run_octave(tmp_path, [
        "fid = fopen ('x.bin', 'r'); x = fread (fid, Inf, 'double'); fclose (fid);",
        "[f, xi, info, model] = pwPolyDensityFit (x, 'Shifts', 3, 'Support', [-5 15]);",
        "fid = fopen ('octave.model', 'w'); fputs (fid, model.text); fclose (fid);"])
    fitted = pwpolydensity.fit(X, shifts=3, support=(-5, 15))
    assert fitted.to_text() == (tmp_path / "octave.model").read_text()


def test_every_front_end_sets_the_same_atoms_apart(tmp_path):
    # X cut to [0, 10]: runs of observations at both ends of a given support.
    clipped = np.clip(X, 0, 10)
    data = tmp_path / "x.txt"
    np.savetxt(data, clipped, fmt="%.17g")
    subprocess.run([_tool(), "--support", "0", "10", "--model-out", str(tmp_path / "tool.model"),
                    str(data)], check=True, stdout=subprocess.DEVNULL)
    fitted = pwpolydensity.fit(clipped, support=(0, 10))
    assert len(fitted.pieces.atoms) == 2
    assert fitted.to_text() == (tmp_path / "tool.model").read_text()
    clipped.tofile(tmp_path / "x.bin")
    _run_octave(tmp_path, [
        "fid = fopen ('x.bin', 'r'); x = fread (fid, Inf, 'double'); fclose (fid);",
        "[f, xi, info, model] = pwPolyDensityFit (x, 'Support', [0 10]);",
        "fid = fopen ('octave.model', 'w'); fputs (fid, model.text); fclose (fid);"])
    assert fitted.to_text() == (tmp_path / "octave.model").read_text()


def test_every_front_end_fits_the_core_of_heavy_tails_apart_alike(tmp_path):
    # Cauchy quantiles and one far observation: a core and its tails.
    heavy = np.concatenate([np.tan(np.pi * (P - 0.5)), [3e5]])
    data = tmp_path / "x.txt"
    np.savetxt(data, heavy, fmt="%.17g")
    subprocess.run([_tool(), "--model-out", str(tmp_path / "tool.model"), str(data)], check=True,
                   stdout=subprocess.DEVNULL)
    fitted = pwpolydensity.fit(heavy)
    assert "\nlayout mixture\n" in fitted.to_text()
    assert fitted.to_text() == (tmp_path / "tool.model").read_text()
    heavy.tofile(tmp_path / "x.bin")
    _run_octave(tmp_path, [
        "fid = fopen ('x.bin', 'r'); x = fread (fid, Inf, 'double'); fclose (fid);",
        "[f, xi, info, model] = pwPolyDensityFit (x);",
        "fid = fopen ('octave.model', 'w'); fputs (fid, model.text); fclose (fid);"])
    assert fitted.to_text() == (tmp_path / "octave.model").read_text()


@pytest.mark.parametrize("shifts", [1, 3])
def test_every_front_end_gives_the_same_bits_on_one_saved_model(tmp_path, shifts):
    model = pwpolydensity.fit(X, shifts=shifts)
    model_file = tmp_path / "saved.model"
    model.save(str(model_file))
    points_file, probabilities_file = tmp_path / "points.txt", tmp_path / "p.txt"
    np.savetxt(points_file, POINTS, fmt="%.17g")
    np.savetxt(probabilities_file, PROBABILITIES, fmt="%.17g")
    expected = {}
    for tool_name, method, _ in FUNCTIONS:
        at = PROBABILITIES if method == "ppf" else POINTS
        expected[tool_name] = getattr(model, method)(at)
    expected["draws"] = model.rvs(DRAWS, random_state=SEED)

    tool = _tool()
    for tool_name, method, _ in FUNCTIONS:
        at = probabilities_file if method == "ppf" else points_file
        run = subprocess.run([tool, "--model-in", str(model_file), "--at", str(at), "--function",
                              tool_name], stdout=subprocess.PIPE, text=True)
        assert run.returncode in (0, 1), tool_name  # 1: a NaN value, which the NaN point asks for
        assert bits(_read_values(run.stdout)) == bits(expected[tool_name]), tool_name
    run = subprocess.run([tool, "--model-in", str(model_file), "--draw", str(DRAWS), "--seed",
                          str(SEED)], stdout=subprocess.PIPE, text=True, check=True)
    assert bits(_read_values(run.stdout)) == bits(expected["draws"])

    if not os.environ.get("PWPOLY_OCTAVE_CLI"):
        return
    POINTS.tofile(tmp_path / "points.bin")
    PROBABILITIES.tofile(tmp_path / "p.bin")
    lines = ["model = pwPolyDensityLoad ('saved.model');",
             "fid = fopen ('points.bin', 'r'); pts = fread (fid, Inf, 'double'); fclose (fid);",
             "fid = fopen ('p.bin', 'r'); p = fread (fid, Inf, 'double'); fclose (fid);"]
    for tool_name, method, octave_name in FUNCTIONS:
        at = "p" if method == "ppf" else "pts"
        lines.append("v = pwPolyDensityEval (model, %s, 'Function', '%s');" % (at, octave_name))
        lines.append("fid = fopen ('%s.bin', 'w'); fwrite (fid, v, 'double'); fclose (fid);"
                     % tool_name)
    lines.append("v = pwPolyDensityDraw (model, %d, %d);" % (DRAWS, SEED))
    lines.append("fid = fopen ('draws.bin', 'w'); fwrite (fid, v, 'double'); fclose (fid);")
    _run_octave(tmp_path, lines)
    for name in [f[0] for f in FUNCTIONS] + ["draws"]:
        assert bits(np.fromfile(tmp_path / (name + ".bin"))) == bits(expected[name]), name
