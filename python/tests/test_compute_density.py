"""compute_density: the library call, on whatever numpy or Python gives it."""
import math
import os
import re

import numpy as np
import pytest

import pwpolydensity
from conftest import CHECKOUT, bits


def test_the_package_loads_the_library_inside_its_own_directory():
    loaded = pwpolydensity._library._library._name
    assert os.path.dirname(loaded) == os.path.dirname(pwpolydensity.__file__)
    assert os.path.isfile(loaded)


def test_the_package_version_is_the_project_version():
    with open(os.path.join(CHECKOUT, "CMakeLists.txt")) as cmake_lists:
        project = re.search(r"project\(pwPolyDensity VERSION ([0-9.]+)", cmake_lists.read())
    assert project, "no project(pwPolyDensity VERSION ...) in the top-level CMakeLists.txt"
    assert pwpolydensity.__version__ == project.group(1)


@pytest.mark.parametrize("n_bins, penalty, max_poly_order, why", [
    (512, None, None, "the Octave function's defaults"),
    (100, 2.0, 7, "not a power of two, a given penalty and order limit"),
    (64, 0, 1, "piecewise constant, zero penalty (an int)"),
    (8, -3.5, 2147483647, "a negative penalty is computed as given; no order limit"),
    (0, 1.0, 5, "no output points"),
])
def test_results_have_the_bits_of_the_build_library(library_density, sample, n_bins, penalty,
                                                   max_poly_order, why):
    n = len(sample)
    penalty = math.log(n) * 0.5 if penalty is None else penalty
    max_poly_order = n if max_poly_order is None else max_poly_order
    out = pwpolydensity.compute_density(np.array(sample), n_bins, penalty, max_poly_order)
    assert out.dtype == np.float64 and out.shape == (n_bins,)
    assert bits(out) == bits(library_density(sample, n_bins, float(penalty), max_poly_order)), why


def test_data_outside_the_assumptions_passes_to_the_library_unchanged(library_density):
    # NaN, unsorted and out-of-range data and an empty sample are the
    # library's to handle: compute_density neither checks nor mends them.
    for data in ([0.2, float("nan"), 0.7, 0.9], [0.9, 0.1, 0.5, 0.4], [-0.5, 0.3, 1.5], []):
        out = pwpolydensity.compute_density(data, 16, 1.0, 4)
        assert bits(out) == bits(library_density(data, 16, 1.0, 4)), data


def test_any_real_array_like_is_taken_as_its_float64_values(sample):
    reference = pwpolydensity.compute_density(np.array(sample), 128, 3.0, 40)
    wide = np.zeros(2 * len(sample))
    wide[::2] = sample
    as_float32 = np.array(sample, dtype=np.float32)
    cases = [
        (sample, reference, "a Python list"),
        (wide[::2], reference, "a strided view: every other element"),
        (np.array(sample).astype(">f8"), reference, "big-endian doubles"),
        (np.array(sample).reshape(-1, 1), reference, "a column"),
        (np.array(sample).reshape(1, -1), reference, "a row"),
        (as_float32, pwpolydensity.compute_density(as_float32.astype(np.float64), 128, 3.0, 40),
         "float32, widened exactly"),
    ]
    for data, expected, why in cases:
        out = pwpolydensity.compute_density(data, 128, 3.0, 40)
        assert bits(out) == bits(expected), why
    assert not np.isnan(pwpolydensity.compute_density(as_float32, 128, 3.0, 40)).any()


def test_counts_and_penalty_of_numpy_types_are_accepted(sample):
    reference = pwpolydensity.compute_density(sample, 32, 2.5, 9)
    out = pwpolydensity.compute_density(sample, np.int64(32), np.float32(2.5), np.int32(9))
    assert bits(out) == bits(reference)


@pytest.mark.parametrize("arguments, message", [
    (([[0.1, 0.2], [0.3, 0.4]], 8, 1.0, 2), "data must be a real numeric vector"),
    (([0.1, 0.2j], 8, 1.0, 2), "data must be a real numeric vector"),
    ((["0.1"], 8, 1.0, 2), "data must be a real numeric vector"),
    (([0.1, None], 8, 1.0, 2), "data must be a real numeric vector"),
    (([0.1], -1, 1.0, 2), r"n_bins must be an integer from 0 to 2147483647"),
    (([0.1], 2**31, 1.0, 2), r"n_bins must be an integer from 0 to 2147483647"),
    (([0.1], 8.0, 1.0, 2), r"n_bins must be an integer"),
    (([0.1], 8, "1", 2), "penalty must be a real number"),
    (([0.1], 8, 1j, 2), "penalty must be a real number"),
    (([0.1], 8, 1.0, 2**31), r"max_poly_order must be an integer from -2147483648 to 2147483647"),
    (([0.1], 8, 1.0, 2.5), r"max_poly_order must be an integer"),
])
def test_arguments_the_library_cannot_take_are_refused(arguments, message):
    with pytest.raises(ValueError, match=message):
        pwpolydensity.compute_density(*arguments)
