"""The model's refusals: one-line messages that name the argument, and no
crash on any text handed to the loader."""
import json
import math
import pickle

import numpy as np
import pytest

import pwpolydensity
from pwpolydensity import FittedDensity


@pytest.fixture(scope="module")
def model():
    # A flat part and a narrow bump, three components: several pieces each.
    flat = [(i * 0.6180339887) % 1 for i in range(300)]
    bump = [0.8 + 0.02 * ((i * 0.6180339887) % 1) for i in range(200)]
    return pwpolydensity.fit(flat + bump, num_points=256, shifts=3)


@pytest.mark.parametrize("x, options, message", [
    # The checks and messages of density(): fit maps the data the same way.
    ("abc", {}, r"x must be a real numeric vector"),
    ([1, math.inf], {}, r"x has 1 infinite value\(s\)"),
    ([], {}, r"no observations left after dropping NaN"),
    ([-0.1, 0.5], {"support": "unit"}, r"1 observation\(s\) lie outside the support \[0, 1\]"),
    ([1], {"support": "left"}, r"support must be 'auto', 'positive', 'unit' or \(lo, hi\)"),
    ([1], {"num_points": 0}, r"num_points must be a positive integer, at most 1073741824"),
    ([1], {"penalty": -1}, r"penalty must be a real scalar >= 0 or 'cv'"),
    ([1], {"max_order": 0.5}, r"max_order must be a positive integer or inf"),
    ([1], {"shifts": 9, "num_points": 64}, r"shifts must be an integer from 1 to 8"),
    ([-1e308, 1e308], {}, r"the support \[-Inf, Inf\] is wider than the largest double"),
    ([1], {"support": (-1.7e308, 1.7e308)},
     r"the support \[-1\.7e\+308, 1\.7e\+308\] is wider than the largest double"),
])
def test_fit_refuses_what_density_refuses(x, options, message):
    with pytest.raises(ValueError, match="^%s$" % message):
        pwpolydensity.fit(x, **options)
    with pytest.raises(ValueError, match="^%s$" % message):
        pwpolydensity.density(x, **options)


@pytest.mark.parametrize("method, arguments, error, message", [
    ("pdf", ("abc",), TypeError, r"x must be real numbers \(a number or an array of them\)"),
    ("cdf", ([0.5, None],), TypeError, r"x must be real numbers"),
    ("sf", (1j,), TypeError, r"x must be real numbers"),
    ("logpdf", ([[1, 2], [3]],), TypeError, r"x must be real numbers"),
    ("cumhazard", (None,), TypeError, r"x must be real numbers"),
    ("ppf", ("0.5",), TypeError, r"q must be real numbers"),
    ("isf", ({"q": 1},), TypeError, r"q must be real numbers"),
    ("integrate", ("a", 1), TypeError, r"a must be real numbers"),
    ("integrate", (0, [1j]), TypeError, r"b must be real numbers"),
    ("integrate", ([0, 1], [1, 2, 3]), ValueError, r"a and b must broadcast to one shape, not \(2,\) and \(3,\)"),
    ("rvs", (-1,), ValueError, r"size must be None, a non-negative integer or a tuple of them"),
    ("rvs", (2.5,), ValueError, r"size must be None"),
    ("rvs", ((2, -1),), ValueError, r"size must be None"),
    ("rvs", (True,), ValueError, r"size must be None"),
    ("rvs", (3, -1), ValueError, r"random_state must be an integer seed from 0 to 2\*\*64 - 1"),
    ("rvs", (3, 2**64), ValueError, r"random_state must be an integer seed from 0 to 2\*\*64 - 1"),
    ("rvs", (3, 1.5), TypeError, r"random_state must be None, an integer seed, a numpy Generator or a numpy RandomState"),
    ("rvs", (3, "seed"), TypeError, r"random_state must be None, an integer seed"),
    ("rvs", (3, True), TypeError, r"random_state must be None, an integer seed"),
    ("plot", (None, "hazard"), ValueError, r"function must be 'pdf', 'logpdf', 'cdf', 'sf' or 'cumhazard'"),
    ("plot", (None, "pdf", 1), ValueError, r"num_points must be an integer >= 2"),
])
def test_bad_arguments_are_refused_with_a_message_that_names_them(model, method, arguments, error, message):
    with pytest.raises(error, match="^%s" % message):
        getattr(model, method)(*arguments)


def test_a_fitted_density_is_made_by_fit_or_load_only():
    with pytest.raises(TypeError, match=r"make a FittedDensity with pwpolydensity\.fit\(x\)"):
        FittedDensity()


@pytest.mark.parametrize("text, error, message, why", [
    ("", ValueError, r"text is not JSON: ", "empty"),
    ('{"format": "pwpolydensity-model", "te', ValueError, r"text is not JSON: ", "truncated JSON"),
    (b"\xff\xfe{}", ValueError, r"text is not JSON: ", "not UTF-8"),
    ("[1, 2]", ValueError, r'text is not a pwpolydensity model in JSON: it needs "format"', "a list"),
    ('{"text": "x"}', ValueError, r'text is not a pwpolydensity model in JSON', "no format"),
    ('{"format": "pwpolydensity-model", "text": 3}', ValueError,
     r'text is not a pwpolydensity model in JSON', "text not a string"),
    ('{"format": "pwpolydensity-model", "text": ""}', ValueError,
     r"text is not a pwpolydensity model: ", "empty model text"),
    ('{"format": "pwpolydensity-model", "text": "pwpolydensity-model 2\\n"}', ValueError,
     r"text is not a pwpolydensity model: ", "another version"),
    ('{"format": "pwpolydensity-model", "text": "\\ud800"}', ValueError,
     r"text is not a pwpolydensity model: ", "a lone surrogate"),
    (42, TypeError, r"text must be a str or bytes, not int", "a number"),
    (None, TypeError, r"text must be a str or bytes, not NoneType", "nothing"),
])
def test_from_json_refuses_what_is_not_a_model(text, error, message, why):
    with pytest.raises(error, match="^%s" % message):
        FittedDensity.from_json(text)


def test_every_truncation_of_a_model_text_is_refused_not_crashed_on(model):
    text = model.to_text()
    assert sum(len(c) for c in model.pieces.components) > 6
    # Only the final newline may go.
    for cut in range(len(text) - 1):
        with pytest.raises(ValueError, match="^text is not a pwpolydensity model: ") as caught:
            FittedDensity.from_text(text[:cut])
        assert "\n" not in str(caught.value), cut
    assert FittedDensity.from_text(text[:-1]).to_text() == text
    with pytest.raises(ValueError, match="^text is not a pwpolydensity model: line "):
        FittedDensity.from_json(json.dumps({"format": "pwpolydensity-model", "text": text[: len(text) // 2]}))


@pytest.mark.parametrize("change, why", [
    (lambda t: t.replace("p", "q", 3), "hexadecimal floats spoiled"),
    (lambda t: t.replace("\n", "\n\n", 2), "lines moved"),
    (lambda t: t.replace("pwpolydensity-model", "pwpolydensity-modle"), "a wrong header"),
    (lambda t: "\0" + t, "a NUL first"),
    (lambda t: t[: len(t) // 2] + "\0" + t[len(t) // 2:], "a NUL inside"),
])
def test_spoiled_model_texts_are_refused(model, change, why):
    with pytest.raises(ValueError, match="^text is not a pwpolydensity model: "):
        FittedDensity.from_text(change(model.to_text()))


def test_a_model_unpickles_to_an_equal_one(model):
    again = pickle.loads(pickle.dumps(model))
    assert again.to_text() == model.to_text()
    points = np.linspace(-0.5, 1.5, 9)
    assert again.cdf(points).tolist() == model.cdf(points).tolist()
