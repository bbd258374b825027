"""density(..., shifts=S): the mean of S estimates with shifted split points,
each rotated back onto the common grid."""
import math

import pytest

import pwpolydensity
from conftest import bits
from test_density import X, X_HI, X_LO


def shifted_reference(library_density, x, lo, hi, n_points, n_shifts):
    """The mean of shifted estimates by hand, in Python floats: shift k moves
    the mapped data by m = (k * N/8) // S cells around the circle [0, 1),
    and its estimate is rotated back by m cells."""
    width = hi - lo
    u = [(v - lo) / width for v in sorted(x)]
    penalty, max_order = math.log(len(u)) * 0.5, len(u)
    acc = None
    for k in range(n_shifts):
        m = (k * (n_points // 8)) // n_shifts
        if k == 0:
            data = u
        else:
            v = [value + m / n_points for value in u]
            data = [w - 1 for w in v if w > 1] + [w for w in v if not w > 1]
        out = library_density(data, n_points, penalty, max_order)
        g = [out[(i + m) % n_points] for i in range(n_points)]
        acc = g if acc is None else [a + b for a, b in zip(acc, g)]
    return [(a / n_shifts) / width for a in acc]


def test_one_shift_is_the_plain_estimate():
    assert bits(pwpolydensity.density(X, shifts=1)[0]) == bits(pwpolydensity.density(X)[0])


def test_two_shifts_wrap_the_values_past_the_upper_end_to_the_front(library_density):
    # Spelled out: N = 16, S = 2, so the second shift is one cell, t = 1/16;
    # 0.97 and 0.99 move past 1 and come back first, in their order.
    data = [0.5, 0.97, 0.1, 0.99, 0.3]
    t = 1 / 16
    g0 = library_density([0.1, 0.3, 0.5, 0.97, 0.99], 16, math.log(5) * 0.5, 5)
    out = library_density([0.97 + t - 1, 0.99 + t - 1, 0.1 + t, 0.3 + t, 0.5 + t], 16,
                          math.log(5) * 0.5, 5)
    g1 = out[1:] + out[:1]
    f, _ = pwpolydensity.density(data, support="unit", num_points=16, shifts=2)
    assert bits(f) == bits([((a + b) / 2) / 1.0 for a, b in zip(g0, g1)])


@pytest.mark.parametrize("x, options, lo, hi, n_points, n_shifts, why", [
    ([0.2 + 0.3 * (math.sin(i * 2.3) + 1) for i in range(1, 501)], {"support": (0, 1)},
     0.0, 1.0, 128, 5, "no value wraps; shifts of 0, 3, 6, 9 and 12 cells"),
    ([0.2 + 0.8 * math.sqrt((i * 0.6180339887) % 1) for i in range(1, 401)], {"support": "unit"},
     0.0, 1.0, 64, 4, "many values near the upper end wrap"),
    (X, {}, X_LO, X_HI, 512, 8, "the default support: both ends in empty margins"),
    (X, {}, X_LO, X_HI, 8192, 1024, "the most shifts there are"),
])
def test_shifted_estimates_are_the_librarys_rotated_back_and_averaged(library_density, x, options, lo,
                                                                      hi, n_points, n_shifts, why):
    if n_shifts == 1024:
        # A thousand library calls by hand: a smaller sample keeps it quick.
        x = x[:40]
        lo = min(x) - 0.05 * (max(x) - min(x))
        hi = max(x) + 0.05 * (max(x) - min(x))
    f, xi = pwpolydensity.density(x, num_points=n_points, shifts=n_shifts, **options)
    assert bits(f) == bits(shifted_reference(library_density, x, lo, hi, n_points, n_shifts)), why
    assert bits(xi) == bits(pwpolydensity.density(x, num_points=n_points, **options)[1])
