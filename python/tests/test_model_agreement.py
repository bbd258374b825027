"""The package's model is the C model: the same text from the same data, the
same bits from the same text as the build's library, and the same bits after
a round trip through JSON, a file or the text format."""
import math

import numpy as np
import pytest

import pwpolydensity
from pwpolydensity import FittedDensity
from conftest import BuildModel, bits


def data_sets(sample):
    skewed = [math.exp(-3 * math.cos(i * 0.7)) for i in range(400)]
    return [
        ("sample, unit", sample, {"support": "unit", "num_points": 128}),
        ("sample, auto, 8 shifts", sample, {"shifts": 8}),
        ("skewed, positive, penalty 1, order 4", skewed,
         {"support": "positive", "penalty": 1, "max_order": 4, "num_points": 256}),
        ("three values, given support", [2.0, -1.0, 0.5], {"support": (-2, 3), "num_points": 32}),
        ("equal values", [7.0] * 5, {"num_points": 16}),
    ]


@pytest.fixture(scope="module")
def fitted(sample):
    return [(name, data, options, pwpolydensity.fit(data, **options))
            for name, data, options in data_sets(sample)]


def points_for(model):
    lo, hi = model.support
    width = hi - lo
    inside = (lo + width * np.linspace(0, 1, 97)).tolist()
    return inside + [lo - width, np.nextafter(lo, -math.inf), np.nextafter(hi, math.inf), hi + width,
                     -math.inf, math.inf, math.nan, -0.0]


PROBABILITIES = [0.0, 1e-300, 1e-9, 0.01, 0.1, 0.5, 0.9, 0.99, 1 - 1e-12, 1.0, -0.1, 1.1, math.nan]

FUNCTIONS = [("pdf", BuildModel.PDF), ("logpdf", BuildModel.LOGPDF), ("cdf", BuildModel.CDF),
             ("sf", BuildModel.SF), ("cumhazard", BuildModel.CUMHAZARD),
             ("ppf", BuildModel.PPF), ("isf", BuildModel.ISF)]


def test_fit_hands_the_c_model_the_data_density_maps(fitted, build_model):
    for name, data, options, model in fitted:
        _, _, info = pwpolydensity.density(data, full_output=True, **options)
        lo, hi = info["support"]
        x = np.sort(np.asarray(data, dtype=np.float64))
        if info["windows"] > 1:
            bounds = np.array(info["window_bounds"])
            expected = build_model.fit_windows_text(x.tolist(), info["n_bins"], info["penalty"],
                                                    info["max_order"], bounds[:, 0].tolist(),
                                                    bounds[:, 1].tolist(), lo, hi)
        else:
            u = ((x - lo) / (hi - lo)).tolist()
            expected = build_model.fit_text(u, info["n_bins"], info["penalty"], info["max_order"],
                                            info["shifts"], lo, hi)
        assert model.to_text() == expected, name


def test_every_function_has_the_bits_of_the_build_librarys_model(fitted, build_model):
    for name, _, _, model in fitted:
        text = model.to_text()
        for method, which in FUNCTIONS:
            points = PROBABILITIES if method in ("ppf", "isf") else points_for(model)
            expected = build_model.evaluate(text, which, points)
            assert bits(getattr(model, method)(points)) == bits(expected), (name, method)
        a = points_for(model)
        b = a[::-1]
        assert bits(model.integrate(a, b)) == bits(build_model.integrate(text, a, b)), name


def all_values(model):
    points = points_for(model)
    values = [getattr(model, method)(PROBABILITIES if method in ("ppf", "isf") else points)
              for method, _ in FUNCTIONS]
    values.append(model.integrate(points, 0.0))
    values.append(model.rvs(100, random_state=2024))
    return [bits(v) for v in values]


def test_a_model_reloads_to_the_same_bits_from_json_a_file_and_its_text(fitted, tmp_path):
    for name, _, _, model in fitted:
        expected = all_values(model)
        text_file = tmp_path / "model.txt"
        json_file = tmp_path / "model.json"
        model.save(text_file)
        json_file.write_text(model.to_json())
        copies = {
            "json": FittedDensity.from_json(model.to_json()),
            "text": FittedDensity.from_text(model.to_text()),
            "bytes": FittedDensity.from_text(model.to_text().encode("ascii")),
            "file": FittedDensity.load(text_file),
            "json file": FittedDensity.load(json_file),
        }
        assert text_file.read_text() == model.to_text()
        for how, copy in copies.items():
            assert all_values(copy) == expected, (name, how)
            assert copy.to_text() == model.to_text(), (name, how)
            assert copy.info == model.info, (name, how)
            assert [[bits(p.coefficients) for p in c] for c in copy.pieces.components] == \
                [[bits(p.coefficients) for p in c] for c in model.pieces.components], (name, how)


def test_the_json_holds_the_c_text_unchanged(fitted):
    import json
    model = fitted[1][3]
    assert json.loads(model.to_json()) == {"format": "pwpolydensity-model", "text": model.to_text()}
    assert model.to_text().startswith("pwpolydensity-model 1")


def test_dropping_a_model_frees_it_and_leaves_its_copies_working(fitted):
    import gc
    import weakref
    model = pwpolydensity.fit(fitted[0][1], num_points=64)
    copy = FittedDensity.from_text(model.to_text())
    expected = bits(copy.cdf(np.linspace(0, 1, 11)))
    finalizer = model._finalizer
    watch = weakref.ref(model)
    del model
    gc.collect()
    assert watch() is None and not finalizer.alive
    assert bits(copy.cdf(np.linspace(0, 1, 11))) == expected
