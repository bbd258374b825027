"""density: raw data mapped onto [0, 1], estimated by the library, and mapped
back, with the bits of the library's estimate of the mapped data."""
import math
import warnings

import numpy as np
import pytest

import pwpolydensity
from conftest import bits


def mapped_reference(library_density, x, lo, hi, n_points, penalty=None, max_order=None):
    """The estimate by hand: sort, u = (x - lo) / (hi - lo), the library, then
    f = out / (hi - lo) and xi = lo + (hi - lo) * (i / N), in Python floats."""
    values = sorted(float(v) for v in x if not math.isnan(v))
    width = hi - lo
    u = [(v - lo) / width for v in values]
    n = len(u)
    penalty = math.log(n) * 0.5 if penalty is None else penalty
    max_order = n if max_order is None else max_order
    out = library_density(u, n_points, penalty, max_order)
    return [value / width for value in out], [lo + width * (i / n_points) for i in range(n_points)]


# Normal quantiles in the order of a Kronecker sequence: unsorted, far outside
# [0, 1], with a smooth density.
def kronecker_normal(n):
    p = [((i * 0.6180339887) % 1) for i in range(1, n + 1)]
    return [3 + 20 * math.sqrt(2) * _erfinv(2 * q - 1) for q in p]


def _erfinv(y):
    # Newton on math.erf; the sample only has to be fixed, not exact.
    x = 0.0
    for _ in range(60):
        x -= (math.erf(x) - y) / (2 / math.sqrt(math.pi) * math.exp(-x * x))
    return x


X = kronecker_normal(300)
X_LO = min(X) - 0.05 * (max(X) - min(X))
X_HI = max(X) + 0.05 * (max(X) - min(X))

SUPPORT_CASES = [
    # x, options, lo, hi, N, why
    (X, {}, X_LO, X_HI, 512, "defaults: the data range and 5 % of its width on each side"),
    ([2, 2, 2], {}, 2 - 0.05 * 2, 2 + 0.05 * 2, 512, "equal values: r = |a|"),
    ([0, 0], {}, 0 - 0.05, 0 + 0.05, 512, "equal zeros: r = 1"),
    ([-7, -7], {}, -7 - 0.05 * 7, -7 + 0.05 * 7, 512, "equal negative values: r = |a|"),
    ([0.5, 3, 1, 0], {"support": "positive"}, 0.0, 3 + 0.05 * 3, 64, "0 is inside 'positive'"),
    ([0, 0.5, 1], {"support": "UNIT"}, 0.0, 1.0, 64, "both ends inside 'unit'; names in any case"),
    ([-1, 4, 0], {"support": (-1, 4)}, -1.0, 4.0, 64, "given ends are inside"),
    ([-1, 4, 0], {"support": np.array([-1.5, 4.25])}, -1.5, 4.25, 64, "given as an array"),
]


@pytest.mark.parametrize("x, options, lo, hi, n_points, why", SUPPORT_CASES)
def test_the_estimate_is_the_librarys_on_the_mapped_data(library_density, x, options, lo, hi,
                                                          n_points, why):
    f, xi = pwpolydensity.density(x, num_points=n_points, windows=1, bins=n_points, **options)
    expected_f, expected_xi = mapped_reference(library_density, x, lo, hi, n_points)
    assert bits(f) == bits(expected_f), why
    assert bits(xi) == bits(expected_xi), why


def test_penalty_and_max_order_reach_the_library_unchanged(library_density):
    f, _ = pwpolydensity.density(X, num_points=256, penalty=20, max_order=3, windows=1, bins=256)
    expected, _ = mapped_reference(library_density, X, X_LO, X_HI, 256, 20.0, 3)
    assert bits(f) == bits(expected)
    plain, _ = pwpolydensity.density(X, num_points=256, windows=1, bins=256)
    assert bits(plain) != bits(f)
    # math.inf is no limit: the largest 32-bit order.
    f, _ = pwpolydensity.density(X, penalty=0, max_order=math.inf, windows=1, bins=512)
    expected, _ = mapped_reference(library_density, X, X_LO, X_HI, 512, 0.0, 2**31 - 1)
    assert bits(f) == bits(expected)


def test_the_estimate_integrates_to_one_over_the_support():
    for x, options in [(X, {}), ([abs(v) for v in X], {"support": "positive"}), (X, {"shifts": 8})]:
        f, xi = pwpolydensity.density(x, **options)
        cell = xi[1] - xi[0]
        assert abs(f.sum() * cell - 1) < 0.01, options


def test_nan_values_are_dropped_with_a_warning_that_counts_them(library_density):
    raw = X[:100] + [math.nan] + X[100:200] + [math.nan, math.nan] + X[200:]
    with pytest.warns(pwpolydensity.PwPolyDensityWarning, match=r"^dropped 3 NaN value\(s\)$"):
        f, xi = pwpolydensity.density(raw, windows=1, bins=512)
    expected_f, expected_xi = mapped_reference(library_density, X, X_LO, X_HI, 512)
    assert bits(f) == bits(expected_f) and bits(xi) == bits(expected_xi)


@pytest.mark.parametrize("requested, rounded", [(1, 1), (3, 4), (100, 128), (1000, 1024), (1025, 2048)])
def test_num_points_not_a_power_of_two_is_rounded_up_with_a_warning(library_density, requested,
                                                                     rounded):
    expected, _ = mapped_reference(library_density, X, X_LO, X_HI, rounded)
    if requested == rounded:
        with warnings.catch_warnings():
            warnings.simplefilter("error")
            f, xi = pwpolydensity.density(X, num_points=requested, windows=1, bins=rounded)
    else:
        message = r"^num_points rounded up to the power of two %d$" % rounded
        with pytest.warns(pwpolydensity.PwPolyDensityWarning, match=message):
            f, xi = pwpolydensity.density(X, num_points=requested, windows=1, bins=rounded)
    assert len(f) == len(xi) == rounded
    assert bits(f) == bits(expected)


def test_any_real_input_is_taken_as_its_double_values():
    reference = pwpolydensity.density(np.array(X))
    wide = np.zeros((len(X), 3))
    wide[:, 1] = X
    small = [3, 1, 2, 9]
    cases = [
        (X, reference, "a list"),
        (tuple(X), reference, "a tuple"),
        (wide[:, 1], reference, "a strided column of a matrix"),
        (np.array(X)[::-1], reference, "reversed, a negative stride"),
        (np.array(X).reshape(-1, 1), reference, "a column"),
        (np.array(X, dtype=">f8"), reference, "big-endian doubles"),
        (np.array(small, dtype=np.int16), pwpolydensity.density([3.0, 1.0, 2.0, 9.0]), "int16"),
        (np.array([0.5, 0.25], dtype=np.float32), pwpolydensity.density([0.5, 0.25]), "float32"),
    ]
    for x, (expected_f, expected_xi), why in cases:
        f, xi = pwpolydensity.density(x)
        assert bits(f) == bits(expected_f) and bits(xi) == bits(expected_xi), why


def test_float32_data_gives_the_estimate_of_its_exact_double_values(library_density):
    single = np.array(X, dtype=np.float32)
    f, _ = pwpolydensity.density(single)
    doubles = [float(v) for v in single]
    lo = min(doubles) - 0.05 * (max(doubles) - min(doubles))
    hi = max(doubles) + 0.05 * (max(doubles) - min(doubles))
    expected, _ = mapped_reference(library_density, doubles, lo, hi, 512)
    assert bits(f) == bits(expected)
    assert not np.isnan(f).any()


@pytest.mark.parametrize("x, options, expected, why", [
    (X[:100] + [math.nan] + X[100:], {"num_points": 100},
     {"support": (X_LO, X_HI), "n": 300, "n_dropped": 1, "num_points": 128, "n_bins": 256,
      "penalty": math.log(300) * 0.5, "max_order": 200, "shifts": 1, "shift_cells": (0,),
      "windows": 1, "window_bounds": ((X_LO, X_HI),), "resolution": 0.0, "atoms": (), "core": None,
      "cross_validation": ()},
     "the defaults, from the observations used"),
    ([0.6, 2.4, 1.5], {"support": (0, 3), "num_points": 128, "shifts": 5, "penalty": 20,
                       "max_order": math.inf},
     {"support": (0.0, 3.0), "n": 3, "n_dropped": 0, "num_points": 128, "n_bins": 128,
      "penalty": 20.0, "max_order": 2**31 - 1, "shifts": 5, "shift_cells": (0, 3, 6, 9, 12),
      "windows": 1, "window_bounds": ((0.0, 3.0),) * 5, "resolution": 0.0, "atoms": (), "core": None,
      "cross_validation": ()},
     "given options; inf is the largest order; m_k = (k * 16) // 5"),
])
def test_full_output_adds_what_the_estimate_used(x, options, expected, why):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", pwpolydensity.PwPolyDensityWarning)
        f, xi, info = pwpolydensity.density(x, full_output=True, **options)
        plain = pwpolydensity.density(x, **options)
    assert info == expected, why
    assert len(plain) == 2 and bits(plain[0]) == bits(f) and bits(plain[1]) == bits(xi), why


@pytest.mark.parametrize("x, support, r, spread, why", [
    ([3, 1, 3, 3, 2], "auto", 1, [1, 2, 2.5 + 1 / 6, 3, 2.5 + 5 / 6], "a run of 3, two singles"),
    ([0, 0, 0, 1], "positive", 1, [0.5 * (0.5 / 3), 0.25, 0.5 * (2.5 / 3), 1], "the cell of 0 cut at 0"),
    ([1, 0, 1], "unit", 0.5, [0.125, 0.8125, 0.9375], "both cells cut"),
    ([2.25, 2, 2], (0, 4), 1, [1.75, 2.25, 2.25], "overlapping cells, sorted again"),
])
def test_resolution_spreads_each_run_of_equal_values_over_its_cell(library_density, x, support, r,
                                                                    spread, why):
    f, _, info = pwpolydensity.density(x, support=support, resolution=r, num_points=64,
                                       windows=1, bins=64, full_output=True)
    lo, hi = info["support"]
    if support == "auto":
        width = spread[-1] - spread[0]
        assert (lo, hi) == (spread[0] - 0.05 * width, spread[-1] + 0.05 * width), why
    expected, _ = mapped_reference(library_density, spread, lo, hi, 64)
    assert bits(f) == bits(expected), why
    assert info["resolution"] == r


def test_resolution_turns_the_comb_of_rounded_data_into_a_smooth_estimate():
    p = (np.arange(1, 2001) - 0.5) / 2000
    x = np.round(50 + 10 * math.sqrt(2) * np.array([_erfinv(2 * q - 1) for q in p]))
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", pwpolydensity.PwPolyDensityWarning)
        comb, xi = pwpolydensity.density(x, support=(0, 100))
    smooth, _ = pwpolydensity.density(x, support=(0, 100), resolution=1)
    truth = np.exp(-((xi - 50) / 10) ** 2 / 2) / (10 * math.sqrt(2 * math.pi))
    assert np.sum((smooth - truth) ** 2) < 0.05 * np.sum((comb - truth) ** 2)


def _bumps(n):
    """The quantiles of two normal bumps (2/3 at 0, 1/3 at 4 with sd 0.5):
    a smooth sample whose plain estimate splits."""
    p = [(i - 0.5) / n for i in range(1, n + 1)]
    return ([math.sqrt(2) * _erfinv(2 * q - 1) for q in p[0::2]]
            + [4 + 0.5 * math.sqrt(2) * _erfinv(2 * q - 1) for q in p[1::4]])


def test_defaults_keep_a_one_piece_estimate_and_otherwise_average_many_windows():
    p = (np.arange(1, 2001) - 0.5) / 2000
    one_piece = np.sqrt(p)  # density 2u on [0, 1]: one linear piece
    f, xi, info = pwpolydensity.density(one_piece, support="unit", full_output=True)
    plain = pwpolydensity.density(one_piece, support="unit", windows=1)[0]
    assert info["windows"] == 1 and bits(f) == bits(plain)
    bumps = _bumps(2000)
    f, xi, info = pwpolydensity.density(bumps, full_output=True)
    a, b = min(bumps), max(bumps)
    r = b - a
    assert info["windows"] == 48 and info["n_bins"] == 1024
    assert info["window_bounds"][0] == (a - r * 0.02, b + r * (0.02 + 0.3 * 1.0))
    assert info["window_bounds"][47] == (a - r * (0.02 + 0.3 * (47 / 48)),
                                         b + r * (0.02 + 0.3 * (1 - 47 / 48)))
    model = pwpolydensity.fit(bumps)
    assert bits(model.pdf(xi)) == bits(f)
    assert abs(model.cdf(info["support"][1]) - 1) < 1e-13


def test_windows_shrink_the_steps_at_split_points_and_the_error():
    bumps = _bumps(2000)
    points = np.linspace(-3, 6, 90001)
    model_plain = pwpolydensity.fit(bumps, windows=1)
    model = pwpolydensity.fit(bumps)
    phi = lambda z: np.exp(-z * z / 2) / math.sqrt(2 * math.pi)  # noqa: E731
    truth = phi(points) * 2 / 3 + phi((points - 4) / 0.5) / 0.5 / 3
    plain, windowed = model_plain.pdf(points), model.pdf(points)
    step = lambda f: np.max(np.abs(np.diff(f))) / np.max(f)  # noqa: E731
    assert step(plain) > 0.1
    assert step(windowed) < 0.25 * step(plain)
    assert np.sum((windowed - truth) ** 2) < 0.3 * np.sum((plain - truth) ** 2)


def _exponential_with_zeros():
    rest = [-math.log(1 - ((i * 0.6180339887) % 1)) for i in range(1, 71)]
    return rest, rest[:35] + [0.0] * 30 + rest[35:]


def test_zeros_on_positive_are_an_atom_beside_the_fit_of_the_rest():
    rest, x = _exponential_with_zeros()
    f, xi, info = pwpolydensity.density(x, support="positive", full_output=True)
    f_rest, xi_rest = pwpolydensity.density(rest, support="positive")
    assert info["atoms"] == ((0.0, 0.3),)
    assert info["n"] == 100
    assert bits(xi) == bits(xi_rest)
    assert bits(f) == bits((1 - 0.3) * f_rest)
    model = pwpolydensity.fit(x, support="positive")
    assert model.pieces.atoms == ((0.0, 0.3),)
    assert model.info["atoms"] == ((0.0, 0.3),)
    lo, hi = model.support
    assert list(model.cdf([-1.0, 0.0])) == [0.0, 0.3]
    assert model.cdf(hi) == pytest.approx(1, abs=1e-12)
    q = model.ppf([0.1, 0.3, 0.3 + 1e-6])
    assert list(q[:2]) == [0.0, 0.0] and q[2] > 0
    assert abs(np.mean(model.rvs(4000, random_state=3) == 0) - 0.3) < 0.03
    # A saved model keeps its atom.
    assert pwpolydensity.FittedDensity.from_text(model.to_text()).pieces.atoms == ((0.0, 0.3),)
    # 'none' fits the zeros: a spike at 0.
    f_all, _, info_all = pwpolydensity.density(x, support="positive", atoms="none",
                                               full_output=True)
    assert info_all["atoms"] == ()
    assert f_all[0] > 5 * f[0]


@pytest.mark.parametrize("x, support, expected, why", [
    ([0.0] * 4 + [0.05 + 0.9 * ((i * 0.618) % 1) for i in range(1, 201)], "unit",
     ((0.0, 4 / 204),), "four at 0 of 204"),
    ([0.0] * 4 + [0.05 + 0.9 * ((i * 0.618) % 1) for i in range(1, 201)] + [1.0] * 10, "unit",
     ((0.0, 4 / 214), (1.0, 10 / 214)), "both ends"),
    ([0.0] * 2 + [0.05 + 0.9 * ((i * 0.618) % 1) for i in range(1, 201)], "unit", (),
     "two are not enough"),
    ([0.0] * 4 + [0.05 + 0.9 * ((i * 0.618) % 1) for i in range(1, 201)], "auto", (),
     "the automatic support has no hard end"),
    ([0.5 + (i % 7) for i in range(200)] + [7.5] * 5, "positive", (),
     "the upper end of 'positive' is no hard end"),
    ([0.0] * 20 + [0.5], "unit", (), "one observation would be left"),
])
def test_atoms_are_set_apart_only_at_hard_ends_that_hold_enough(x, support, expected, why):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        _, _, info = pwpolydensity.density(x, support=support, full_output=True)
    assert info["atoms"] == expected, why


def _cauchy_with_a_far_observation():
    p = (np.arange(1, 4000) * 0.6180339887) % 1
    return np.concatenate([np.tan(np.pi * (p - 0.5)), [3e5]])


def test_the_core_of_heavy_tails_is_fitted_apart_and_keeps_its_peak():
    x = _cauchy_with_a_far_observation()
    points = np.array([-2.0, -1.0, 0.0, 1.0, 2.0])
    truth = 1 / (np.pi * (1 + points ** 2))
    model = pwpolydensity.fit(x)
    _, _, info = pwpolydensity.density(x, full_output=True)
    s = np.sort(x)
    r = s[3959] - s[40]
    assert info["core"] == (s[40] - 0.5 * r, s[3959] + 0.5 * r)
    assert np.max(np.abs(model.pdf(points) - truth) / truth) < 0.05
    inside = np.count_nonzero((x >= info["core"][0]) & (x <= info["core"][1]))
    shares = model.pieces.shares
    assert len(shares) == info["windows"] + 1
    assert shares[-1] == (x.size - inside) / x.size
    assert math.fsum(shares[:-1]) == pytest.approx(inside / x.size, abs=1e-14)
    assert model.cdf(model.support[1]) == pytest.approx(1, abs=1e-12)
    # One tree over the range loses the peak in a piece as wide as the data.
    plain = pwpolydensity.fit(x, tails="none")
    assert np.max(plain.pdf(points)) < 0.01 * truth[2]


@pytest.mark.parametrize("x, options, has_core, why", [
    (_cauchy_with_a_far_observation(), {}, True, "Cauchy data"),
    (_cauchy_with_a_far_observation(), {"windows": 4}, True, "a given number is the core's"),
    (_cauchy_with_a_far_observation(), {"tails": "none"}, False, "turned off"),
    (_cauchy_with_a_far_observation(), {"shifts": 2}, False, "shifts keep their scheme"),
    (_cauchy_with_a_far_observation()[:99], {}, False, "fewer than 100 observations"),
    (np.abs(_cauchy_with_a_far_observation()), {"support": "positive"}, False,
     "only the automatic support"),
    (np.array(X), {}, False, "normal data"),
])
def test_a_core_is_fitted_apart_only_for_heavy_tails(x, options, has_core, why):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        _, _, info = pwpolydensity.density(x, full_output=True, **options)
    assert (info["core"] is not None) == has_core, why


def test_penalty_cv_keeps_the_first_best_of_the_held_out_scores():
    x = np.array(X)
    f, xi, info = pwpolydensity.density(x, penalty="cv", full_output=True)
    table = info["cross_validation"]
    assert len(table) == 7
    n = x.size
    assert [p for p, _ in table] == [c * (math.log(n) * 0.5)
                                     for c in (1 / 16, 1 / 8, 1 / 4, 1 / 2, 1, 2, 4)]
    scores = [s for _, s in table]
    best = table[scores.index(max(scores))][0]
    assert info["penalty"] == best
    # The estimate is the default one with that penalty given.
    f_given, _ = pwpolydensity.density(x, penalty=best)
    assert bits(f) == bits(f_given)
    # Below 10 observations the default stays.
    _, _, small = pwpolydensity.density(x[:9], penalty="cv", full_output=True)
    assert small["cross_validation"] == () and small["penalty"] == math.log(9) * 0.5


def test_a_masked_arrays_masked_values_are_no_observations():
    values = np.array(X)
    data = np.ma.masked_array(np.append(values, [1e6, -3e5]), mask=[False] * values.size + [True] * 2)
    f, xi, info = pwpolydensity.density(data, full_output=True)
    expected_f, expected_xi, expected = pwpolydensity.density(values, full_output=True)
    assert bits(f) == bits(expected_f) and bits(xi) == bits(expected_xi)
    assert info["support"] == expected["support"] and info["n"] == values.size
    column = np.ma.masked_array(values.reshape(-1, 1), mask=np.zeros((values.size, 1), bool))
    column.mask[:10] = True
    assert bits(pwpolydensity.density(column)[0]) == bits(pwpolydensity.density(values[10:])[0])


def test_an_object_array_of_real_numbers_is_taken_as_their_values():
    from fractions import Fraction

    values = np.array(X[:200])
    objects = np.array([float(v) for v in values], dtype=object)
    assert bits(pwpolydensity.density(objects)[0]) == bits(pwpolydensity.density(values)[0])
    mixed = np.array([Fraction(1, 3), np.float32(0.5), 2, 1.25], dtype=object)
    assert bits(pwpolydensity.density(mixed)[0]) == \
        bits(pwpolydensity.density([1 / 3, 0.5, 2.0, 1.25])[0])
