"""fit(): the model's functions against density(), exact rational arithmetic
on the model's own pieces, and each other."""
from fractions import Fraction
import math

import numpy as np
import pytest

import pwpolydensity
from conftest import bits


def normal_quantiles(n):
    # A smooth sample with thin tails: the standard normal at (i - 0.5) / n.
    from statistics import NormalDist
    return [NormalDist().inv_cdf((i - 0.5) / n) for i in range(1, n + 1)]


def two_bumps(n):
    # Two normal bumps, 2 : 1: a fit of several pieces.
    return normal_quantiles(2 * n // 3) + [6 + 0.3 * v for v in normal_quantiles(n // 3)]


def exponential_quantiles(n):
    # A sample with a long upper tail and a hard edge at 0.
    return [-math.log1p(-(i - 0.5) / n) for i in range(1, n + 1)]


@pytest.fixture(scope="module")
def models(sample):
    return {
        "sample, unit": pwpolydensity.fit(sample, support="unit", num_points=256),
        "normal, auto, 4 shifts": pwpolydensity.fit(normal_quantiles(1500), shifts=4),
        "exponential, positive": pwpolydensity.fit(exponential_quantiles(2000), support="positive"),
        "two bumps, auto": pwpolydensity.fit(two_bumps(1800), windows=1),
        "two bumps, auto, 48 windows": pwpolydensity.fit(two_bumps(1800)),
        "two bumps, auto, 3 shifts": pwpolydensity.fit(two_bumps(1800), shifts=3),
    }


MODEL_NAMES = ["sample, unit", "normal, auto, 4 shifts", "exponential, positive", "two bumps, auto",
               "two bumps, auto, 3 shifts", "two bumps, auto, 48 windows"]


# The density at the output points: density()'s bits. --------------------

@pytest.mark.parametrize("options", [
    {"num_points": 512},
    {"num_points": 64, "penalty": 0},                # many pieces
    {"num_points": 256, "penalty": 30, "max_order": 2},  # few, low pieces
    {"num_points": 1024, "max_order": math.inf},
])
def test_pdf_at_the_output_points_has_the_bits_of_density(sample, options):
    f, xi = pwpolydensity.density(sample, support="unit", **options)
    model = pwpolydensity.fit(sample, support="unit", **options)
    # With the unit support xi[i] = i / N exactly.
    assert bits(xi) == bits(np.arange(xi.size) / xi.size)
    assert bits(model.pdf(xi)) == bits(f)


def test_a_tiny_sample_gives_the_bits_of_density_too():
    data = [0.5, 0.97, 0.1, 0.99, 0.3, 0.9375]
    f, xi = pwpolydensity.density(data, support="unit", num_points=16)
    assert bits(pwpolydensity.fit(data, support="unit", num_points=16).pdf(xi)) == bits(f)


def test_fit_records_what_density_reports_in_its_info():
    data = normal_quantiles(300) + [math.nan]
    with pytest.warns(pwpolydensity.PwPolyDensityWarning, match=r"dropped 1 NaN value\(s\)"):
        _, _, expected = pwpolydensity.density(data, num_points=100, shifts=5, full_output=True)
    with pytest.warns(pwpolydensity.PwPolyDensityWarning) as caught:
        info = pwpolydensity.fit(data, num_points=100, shifts=5).info
    assert [str(w.message) for w in caught] == ["dropped 1 NaN value(s)",
                                                "num_points rounded up to the power of two 128"]
    # How the data were prepared is density()'s to report, not the model's.
    assert expected.pop("n_dropped") == 1
    assert expected.pop("resolution") == 0
    assert expected.pop("windows") == 1
    assert expected.pop("core") is None
    assert expected.pop("cross_validation") == ()
    assert info == expected
    assert info["shift_cells"] == (0, 3, 6, 9, 12)   # (k * 128 / 8) // 5


# The CDF and the quantiles. ----------------------------------------------

@pytest.mark.parametrize("name", MODEL_NAMES)
def test_the_cdf_runs_from_0_below_the_support_to_1_above_it(models, name):
    model = models[name]
    lo, hi = model.support
    below = np.nextafter(lo, -math.inf)
    above = np.nextafter(hi, math.inf)
    assert model.cdf([-math.inf, below, lo]).tolist() == [0.0, 0.0, 0.0]
    assert model.sf([hi, above, math.inf]).tolist() == [0.0, 0.0, 0.0]
    # At hi and above the whole mass summed over the pieces, at lo and below
    # summed from the right: 1 within rounding (a few units of 2^-53 per
    # piece; 1e-13 allows hundreds of pieces).
    for value in model.cdf([hi, above, math.inf]).tolist() + model.sf([lo, below, -math.inf]).tolist():
        assert abs(value - 1) <= 1e-13


PROBABILITIES = [1e-300, 1e-12, 1e-6, 0.001, 0.1, 0.25, 0.5, 0.75, 0.9, 0.999, 1 - 1e-9,
                 1 - 2**-53]


@pytest.mark.parametrize("name", MODEL_NAMES)
def test_ppf_is_the_smallest_x_whose_cdf_reaches_p(models, name):
    model = models[name]
    lo, hi = model.support
    # The whole mass is 1 only within rounding, and a piece may dip a little
    # below 0 between the points where its fit was made non-negative: the
    # CDF need not be monotone by the last bits near hi. So: x is where the
    # CDF turns from below p to p or more, or hi for a p above cdf(hi).
    for p in PROBABILITIES + [1.0]:
        x = model.ppf(p)
        assert lo <= x <= hi, p
        if x == hi and model.cdf(hi) < p:
            continue
        assert model.cdf(x) >= p, p
        assert x == lo or model.cdf(np.nextafter(x, -math.inf)) < p, p
    assert model.ppf(0.0) == lo


@pytest.mark.parametrize("name", MODEL_NAMES)
def test_isf_is_the_smallest_x_whose_sf_falls_to_q(models, name):
    model = models[name]
    lo, hi = model.support
    for q in PROBABILITIES + [0.0, 1.0]:
        x = model.isf(q)
        assert lo <= x <= hi, q
        assert model.sf(x) <= q, q
        assert x == lo or model.sf(np.nextafter(x, -math.inf)) > q, q


def test_quantiles_outside_0_to_1_are_nan(models):
    model = models["sample, unit"]
    q = [-0.5, -1e-300, 1 + 2**-52, math.inf, math.nan]
    assert np.isnan(model.ppf(q)).all()
    assert np.isnan(model.isf(q)).all()


# The tails against exact rational arithmetic on the model's own pieces. -----

def chebyshev_values(s, count):
    values = [Fraction(1), s]
    while len(values) < count:
        values.append(2 * s * values[-1] - values[-2])
    return values[:count]


def integral_to_the_right(coefficients, s):
    """Exactly: the integral of sum_j c_j T_j over [s, 1]."""
    t = chebyshev_values(s, len(coefficients) + 2)
    total = Fraction(0)
    for j, c in enumerate(coefficients):
        if c == 0:
            continue
        # Antiderivatives of T_j, which are 1 at s = 1.
        if j == 0:
            part = 1 - s
        elif j == 1:
            part = (1 - s * s) / 2
        else:
            at_one = (Fraction(1, j + 1) - Fraction(1, j - 1)) / 2
            part = at_one - (t[j + 1] / (j + 1) - t[j - 1] / (j - 1)) / 2
        total += Fraction(c) * part
    return total


def unit_mass_above(pieces, scale, w):
    """Exactly: the integral of one component over [w, 1] of the unit interval."""
    total = Fraction(0)
    for piece in pieces:
        left, right = Fraction(piece.left), Fraction(piece.right)
        if right <= w:
            continue
        s = max(Fraction(-1), (w - left) / (right - left) * 2 - 1)
        total += (right - left) / 2 * integral_to_the_right(piece.coefficients.tolist(), s)
    return Fraction(scale) * total


def exact_sf(model, x):
    """The survival function of the model at the double x, in exact rational
    arithmetic: the mean over the components of their mass above u, each
    read at the wrapped position u + t_k."""
    pieces = model.pieces
    lo, hi = (Fraction(v) for v in pieces.support)
    if any((w[0], w[1]) != pieces.support for w in pieces.windows):
        # Windows of their own: each component's mass between x and hi, in
        # its own unit positions, times its weight.
        total = Fraction(0)
        for (window_lo, window_hi, weight), component in zip(pieces.windows, pieces.components):
            a, b = Fraction(window_lo), Fraction(window_hi)
            position = lambda y: min(Fraction(1), max(Fraction(0), (y - a) / (b - a)))  # noqa: E731
            above = lambda w: unit_mass_above(component, pieces.scale, w)  # noqa: E731
            total += Fraction(weight) * (above(position(Fraction(x))) - above(position(hi)))
        return total / len(pieces.components)
    u = (Fraction(x) - lo) / (hi - lo)
    total = Fraction(0)
    for shift, component in zip(pieces.shifts, pieces.components):
        t = Fraction(shift)
        above = lambda w: unit_mass_above(component, pieces.scale, w)  # noqa: E731
        # The mass of v in [u, 1] read at w = v + t, less 1 from 1 on.
        if u + t < 1:
            total += above(u + t) + (above(Fraction(0)) - above(t))
        else:
            total += above(u + t - 1) - above(t)
    return total / len(pieces.components)


def exact_cdf(model, x):
    pieces = model.pieces
    return exact_sf(model, pieces.support[0]) - exact_sf(model, x)


def exact_sf_at_unit(model, u):
    """exact_sf at the unit position u itself (a Fraction)."""
    pieces = model.pieces
    lo, hi = pieces.support
    return exact_sf(model, Fraction(lo) + u * (Fraction(hi) - Fraction(lo)))


# Two limits, both stated: the series' integrals from the right keep a
# relative error of 1e-12 at these orders (at most 11; the divided
# differences' budget is about 2^-53 * k^4 / 4 per coefficient); and the
# unit position u = (x - lo) / (hi - lo) and the shifted u + t_k are
# rounded, which moves the distance to the end, 1 - u for sf and u for
# cdf, by up to about 2^-52 * (1 + t_k): relative 2^-51 / (1 - u) resp.
# 2^-51 * max t_k / u (a single component's survival in its last piece takes
# the distance from hi - x instead, and loses nothing there); a windowed
# component's position in its own window, up to `stretch` times as wide as
# the support, is rounded the same way. A survival function formed as 1 - cdf would keep no
# digit below 1e-16.
TAIL_CASES = [
    # model, function, probability, why
    ("exponential, positive", "sf", 1e-3, "one piece, in its body"),
    ("exponential, positive", "sf", 1e-9, "the density still positive at hi"),
    ("exponential, positive", "sf", 1e-15, "hi - x is 3e-12: the rounding of u limits"),
    ("normal, auto, 4 shifts", "sf", 1e-6, "four components, three of them wrapped"),
    ("normal, auto, 4 shifts", "sf", 1e-12, "wrapped: u + t_k rounded"),
    ("two bumps, auto", "sf", 1e-12, "five pieces"),
    ("two bumps, auto, 3 shifts", "sf", 1e-9, "pieces of three components"),
    ("exponential, positive", "cdf", 1e-12, "one component: relative accuracy at lo"),
    ("two bumps, auto", "cdf", 1e-6, "the first of five pieces (at lo the density is near a root)"),
    ("normal, auto, 4 shifts", "cdf", 1e-9, "shifted components: u + t_k rounded"),
    ("two bumps, auto, 3 shifts", "cdf", 1e-6, "shifted components with several pieces"),
    ("two bumps, auto, 48 windows", "sf", 1e-12, "windows past hi: each one's mass from x to hi"),
    ("two bumps, auto, 48 windows", "cdf", 1e-9, "windows that start inside the support"),
]


@pytest.mark.parametrize("name, function, probability, why", TAIL_CASES)
def test_the_tails_keep_their_relative_accuracy_against_exact_arithmetic(models, name, function,
                                                                          probability, why):
    model = models[name]
    lo, hi = model.support
    x = model.isf(probability) if function == "sf" else model.ppf(probability)
    u = (x - lo) / (hi - lo)
    # A windowed component reads x at its own rounded position in a window
    # up to `stretch` times the support's width: the distance to either end
    # of the support carries that rounding.
    windows = model.pieces.windows
    windowed = any((w[0], w[1]) != (lo, hi) for w in windows)
    stretch = max(w[1] - w[0] for w in windows) / (hi - lo) if windowed else 0.0
    if function == "sf":
        exact = exact_sf(model, x)
        at_u = exact_sf_at_unit(model, Fraction(u))
        mapping = 2.0**-51 * max(1.0, stretch) / (1 - u)
    else:
        exact = exact_cdf(model, x)
        at_u = exact_sf(model, lo) - exact_sf_at_unit(model, Fraction(u))
        mapping = 2.0**-51 * max(max(model.pieces.shifts), stretch) / u
    value = Fraction(getattr(model, function)(x))
    assert exact > 0 and value > 0, why
    assert abs(value - exact) <= (1e-12 + mapping) * exact, why
    if len(model.pieces.components) == 1:
        if function == "sf":
            # One component, in the last piece: the distance to the end comes
            # from hi - x, exact near hi, so the mapping loses nothing.
            assert abs(value - exact) <= 1e-12 * exact, why
        else:
            # The mapping of x is the only loss beyond 1e-12.
            assert abs(value - at_u) <= 1e-12 * at_u, why


@pytest.mark.parametrize("name", MODEL_NAMES)
def test_cdf_and_sf_agree_with_exact_arithmetic_in_the_body(models, name):
    model = models[name]
    for p in [0.1, 0.5, 0.9]:
        x = model.ppf(p)
        assert abs(Fraction(model.cdf(x)) - exact_cdf(model, x)) <= 1e-13
        assert abs(Fraction(model.sf(x)) - exact_sf(model, x)) <= 1e-13


def test_pdf_is_the_mean_of_the_components_documented_by_pieces(models):
    # Evaluating the pieces as Pieces documents it, in floating point.
    model = models["normal, auto, 4 shifts"]
    pieces = model.pieces
    lo, hi = pieces.support
    for x in [model.ppf(p) for p in (0.01, 0.3, 0.5, 0.8, 0.99)]:
        u = (x - lo) / (hi - lo)
        total = 0.0
        for t, component in zip(pieces.shifts, pieces.components):
            w = u + t
            if w >= 1:
                w -= 1
            piece = next(p for p in component if p.left <= w <= p.right)
            s = ((w - piece.left) / (piece.right - piece.left)) * 2 - 1
            total += pieces.scale * np.polynomial.chebyshev.chebval(s, piece.coefficients)
        expected = total / len(pieces.components) / (hi - lo)
        assert model.pdf(x) == pytest.approx(expected, rel=1e-12)


# The other functions, from the same model. ---------------------------------

@pytest.mark.parametrize("name", MODEL_NAMES)
def test_logpdf_cumhazard_and_integrate_follow_from_pdf_cdf_and_sf(models, name):
    model = models[name]
    lo, hi = model.support
    x = lo + (hi - lo) * np.linspace(0.01, 0.99, 41)
    pdf = model.pdf(x)
    positive = pdf > 0
    assert np.allclose(model.logpdf(x)[positive], np.log(pdf[positive]), rtol=1e-14, atol=0)
    assert np.all(model.logpdf(x)[~positive] == -math.inf)
    assert np.allclose(model.cumhazard(x), -np.log(model.sf(x)), rtol=1e-14, atol=0)
    a, b = x[:-1], x[1:]
    assert np.allclose(model.integrate(a, b), model.cdf(b) - model.cdf(a), rtol=0, atol=1e-14)
    assert np.allclose(model.integrate(b, a), -model.integrate(a, b), rtol=0, atol=0)
    # Ends outside the support are clamped to it.
    assert abs(model.integrate(lo - 5, hi + 5) - 1) <= 1e-13
    assert model.integrate(hi + 1, hi + 2) == 0


def test_outside_the_support_the_density_is_0_and_nan_stays_nan(models):
    model = models["exponential, positive"]
    lo, hi = model.support
    assert model.pdf([lo - 1, hi + 1, -math.inf, math.inf]).tolist() == [0.0] * 4
    assert model.logpdf([lo - 1, hi + 1]).tolist() == [-math.inf] * 2
    for function in (model.pdf, model.logpdf, model.cdf, model.sf, model.cumhazard):
        assert math.isnan(function(math.nan))


@pytest.mark.parametrize("points, shape", [
    (0.5, ()),                                   # a scalar gives a scalar
    (np.float32(0.5), ()),
    ([0.5], (1,)),
    ([[0.1, 0.2, 0.3], [0.4, 0.5, 0.6]], (2, 3)),
    (np.zeros((0, 4)), (0, 4)),
    (np.linspace(0, 1, 24).reshape(2, 3, 4)[:, ::2, ::-1], (2, 2, 4)),  # a strided view
    ([True, False], (2,)),
    (np.arange(3, dtype=np.int64), (3,)),
])
def test_every_function_keeps_the_shape_of_its_points(models, points, shape):
    model = models["sample, unit"]
    flat = np.asarray(points, dtype=np.float64).reshape(-1)
    for function in (model.pdf, model.logpdf, model.cdf, model.sf, model.cumhazard,
                     model.ppf, model.isf):
        out = function(points)
        assert np.shape(out) == shape
        assert isinstance(out, np.float64) if shape == () else out.dtype == np.float64
        assert bits(np.reshape(out, -1)) == bits(function(flat))
    out = model.integrate(0.1, points)
    assert np.shape(out) == shape
    assert model.integrate([[0.0], [0.5]], [0.25, 0.75, 1.0]).shape == (2, 3)


def test_nothing_is_written_into_the_points():
    model = pwpolydensity.fit(normal_quantiles(200))
    points = np.linspace(-3, 3, 11)
    before = points.copy()
    model.pdf(points), model.cdf(points), model.ppf(points / 10 + 0.5), model.integrate(points, 0)
    assert bits(points) == bits(before)


# Draws. ----------------------------------------------------------------------

def xoshiro256starstar_uniforms(seed, n):
    """The generator's uniform values as published: SplitMix64 fills the
    state of xoshiro256**; a value is ((next >> 12) + 0.5) / 2^52."""
    mask = 2**64 - 1
    state = []
    x = seed
    for _ in range(4):
        x = (x + 0x9E3779B97F4A7C15) & mask
        z = x
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & mask
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & mask
        state.append(z ^ (z >> 31))

    def rotl(v, k):
        return ((v << k) | (v >> (64 - k))) & mask

    out = []
    for _ in range(n):
        result = (rotl((state[1] * 5) & mask, 7) * 9) & mask
        t = (state[1] << 17) & mask
        state[2] ^= state[0]
        state[3] ^= state[1]
        state[1] ^= state[2]
        state[0] ^= state[3]
        state[2] ^= t
        state[3] = rotl(state[3], 45)
        out.append(((result >> 12) + 0.5) / 2.0**52)
    return out


@pytest.mark.parametrize("seed", [0, 1, 12345, 2**63 + 7, 2**64 - 1])
def test_draws_for_a_seed_are_the_quantiles_of_the_generators_uniforms(models, build_model, seed):
    model = models["normal, auto, 4 shifts"]
    draws = model.rvs(size=50, random_state=seed)
    uniforms = build_model.uniforms(seed, 50)
    assert bits(uniforms) == bits(xoshiro256starstar_uniforms(seed, 50))
    assert bits(draws) == bits(model.ppf(uniforms))
    assert bits(model.rvs(50, random_state=np.uint64(seed))) == bits(draws)


def test_draws_repeat_for_a_seed_and_differ_between_seeds(models):
    model = models["exponential, positive"]
    assert bits(model.rvs(1000, random_state=7)) == bits(model.rvs(1000, random_state=7))
    assert bits(model.rvs(1000, random_state=7)) != bits(model.rvs(1000, random_state=8))
    assert bits(model.rvs(1000)) != bits(model.rvs(1000))   # fresh entropy each time


def test_draws_take_numpy_generators_through_ppf(models):
    model = models["sample, unit"]
    draws = model.rvs((3, 4), random_state=np.random.default_rng(5))
    assert draws.shape == (3, 4)
    assert bits(draws.ravel()) == bits(model.ppf(np.random.default_rng(5).random(12)))
    legacy = model.rvs(6, random_state=np.random.RandomState(5))
    assert bits(legacy) == bits(model.ppf(np.random.RandomState(5).random_sample(6)))


@pytest.mark.parametrize("size, shape", [
    (None, ()), (0, (0,)), (1, (1,)), (5, (5,)), ((2, 3), (2, 3)), ((), ()), (np.int32(4), (4,)),
])
def test_draws_come_in_the_shape_of_size(models, size, shape):
    out = models["sample, unit"].rvs(size, random_state=3)
    assert np.shape(out) == shape
    assert isinstance(out, np.float64) if shape == () else out.dtype == np.float64


def test_draws_follow_the_model(models):
    # A Kolmogorov-Smirnov distance well inside its 0.1 % critical value.
    model = models["exponential, positive"]
    draws = np.sort(model.rvs(20000, random_state=11))
    ecdf = np.arange(1, draws.size + 1) / draws.size
    distance = np.max(np.abs(model.cdf(draws) - ecdf))
    assert distance < 1.95 / math.sqrt(draws.size)


# Pieces and plotting. ----------------------------------------------------------

def test_pieces_partition_the_unit_interval_and_are_read_only(models):
    pieces = models["normal, auto, 4 shifts"].pieces
    assert pieces.support == models["normal, auto, 4 shifts"].support
    assert pieces.scale == 1 / 1500
    assert len(pieces.shifts) == len(pieces.components) == 4
    assert pieces.shifts == tuple(m / 512 for m in (0, 16, 32, 48))
    for component in pieces.components:
        assert component[0].left == 0 and component[-1].right == 1
        assert all(a.right == b.left for a, b in zip(component, component[1:]))
        for piece in component:
            assert piece.order == piece.coefficients.size >= 1
            with pytest.raises(ValueError):
                piece.coefficients[0] = 1.0


class RecordingAxes:
    def __init__(self):
        self.calls = []

    def plot(self, x, y, **kwargs):
        self.calls.append(("plot", np.array(x), np.array(y), kwargs))

    def set_xlabel(self, text):
        self.calls.append(("xlabel", text))

    def set_ylabel(self, text):
        self.calls.append(("ylabel", text))


def test_plot_draws_the_function_over_the_support_on_the_given_axes(models):
    model = models["exponential, positive"]
    ax = RecordingAxes()
    assert model.plot(ax, function="cdf", num_points=101, color="k") is ax
    (kind, x, y, kwargs), xlabel, ylabel = ax.calls
    assert kind == "plot" and kwargs == {"color": "k"}
    assert x.size == 101 and (x[0], x[-1]) == model.support
    assert bits(y) == bits(model.cdf(x))
    assert (xlabel, ylabel) == (("xlabel", "x"), ("ylabel", "cdf"))


def test_plot_without_matplotlib_says_what_is_missing(models, monkeypatch):
    import sys
    # None in sys.modules makes the import fail as if the package were absent.
    monkeypatch.setitem(sys.modules, "matplotlib", None)
    monkeypatch.setitem(sys.modules, "matplotlib.pyplot", None)
    with pytest.raises(ImportError, match=r"^FittedDensity\.plot needs matplotlib, which is not installed"):
        models["sample, unit"].plot()
