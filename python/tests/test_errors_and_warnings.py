"""density's refusals and warnings: the Octave function's messages, with the
Python names of the options."""
import math
import warnings

import numpy as np
import pytest

import pwpolydensity

Warning = pwpolydensity.PwPolyDensityWarning


@pytest.mark.parametrize("x, options, message", [
    ([1, math.inf, 2, -math.inf], {}, r"x has 2 infinite value\(s\)"),
    ([], {}, r"no observations left after dropping NaN"),
    (np.ones((3, 3)), {}, r"x must be a real numeric vector"),
    ([1, 2j], {}, r"x must be a real numeric vector"),
    ("abc", {}, r"x must be a real numeric vector"),
    ([[1, 2], [3]], {}, r"x must be a real numeric vector"),
    ([1, None], {}, r"x must be a real numeric vector"),
    ([-0.1, 0.5, 1.2, 2], {"support": "unit"}, r"3 observation\(s\) lie outside the support \[0, 1\]"),
    ([-1, 2.5, 2.6], {"support": (-1, 2.5)}, r"1 observation\(s\) lie outside the support \[-1, 2\.5\]"),
    ([-1, 2, -3], {"support": "positive"}, r"2 observation\(s\) lie outside the support \[0, Inf\]"),
    ([0, 0], {"support": "positive"}, r"the support 'positive' needs an observation above 0"),
    ([1], {"support": (1, 1)}, r"the support must be two finite values lo < hi"),
    ([1], {"support": (2, 0)}, r"the support must be two finite values lo < hi"),
    ([1], {"support": (0, math.inf)}, r"the support must be two finite values lo < hi"),
    ([1], {"support": (math.nan, 3)}, r"the support must be two finite values lo < hi"),
    ([1], {"support": (0, 1, 2)}, r"the support must be two finite values lo < hi"),
    ([1], {"support": None}, r"the support must be two finite values lo < hi"),
    ([1], {"support": "left"}, r"support must be 'auto', 'positive', 'unit' or \(lo, hi\)"),
    ([1], {"num_points": 0}, r"num_points must be a positive integer, at most 1073741824"),
    ([1], {"num_points": 2.5}, r"num_points must be a positive integer, at most 1073741824"),
    ([1], {"num_points": math.nan}, r"num_points must be a positive integer, at most 1073741824"),
    ([1], {"num_points": None}, r"num_points must be a positive integer, at most 1073741824"),
    ([1], {"num_points": 2**31}, r"num_points must be a positive integer, at most 1073741824"),
    ([0, 5e-324], {}, r"the support \[0, 4.94066e-324\] is narrower than the smallest normal double"),
    ([-1e308, 1e308], {}, r"the support \[-Inf, Inf\] is wider than the largest double"),
    ([0.0, 1.7e308], {}, r"the support \[-8.5e\+306, 1.785e\+308\] is wider than the largest double"),
    ([1], {"num_points": True}, r"num_points must be a positive integer, at most 1073741824"),
    ([1], {"num_points": np.bool_(True)},
     r"num_points must be a positive integer, at most 1073741824"),
    ([1], {"max_order": True}, r"max_order must be a positive integer or inf"),
    ([1, 2, 3], {"bins": True}, r"bins must be a positive integer"),
    (np.array([1.0, "a"], dtype=object), {}, r"x must be a real numeric vector"),
    (np.array([1.0, None], dtype=object), {}, r"x must be a real numeric vector"),
    (np.array([0.5, True], dtype=object), {}, r"x must be a real numeric vector"),
    ([1], {"penalty": -1}, r"penalty must be a real scalar >= 0 or 'cv'"),
    ([1], {"penalty": math.nan}, r"penalty must be a real scalar >= 0 or 'cv'"),
    ([1], {"penalty": [1, 2]}, r"penalty must be a real scalar >= 0 or 'cv'"),
    ([1], {"penalty": "2"}, r"penalty must be a real scalar >= 0 or 'cv'"),
    ([1], {"penalty": "aic"}, r"penalty must be a real scalar >= 0 or 'cv'"),
    ([1], {"max_order": 0}, r"max_order must be a positive integer or inf"),
    ([1], {"max_order": 2.5}, r"max_order must be a positive integer or inf"),
    ([1], {"max_order": -math.inf}, r"max_order must be a positive integer or inf"),
    ([1], {"shifts": 65}, r"shifts must be an integer from 1 to 64"),
    ([1], {"shifts": 0}, r"shifts must be an integer from 1 to 64"),
    ([1], {"shifts": 1.5}, r"shifts must be an integer from 1 to 64"),
    ([1], {"shifts": 2, "num_points": 8}, r"shifts must be an integer from 1 to 1"),
    ([1], {"shifts": 1025, "num_points": 2**20}, r"shifts must be an integer from 1 to 1024"),
    ([1], {"windows": 0}, r"windows must be 'auto' or an integer from 1 to 1024"),
    ([1], {"windows": 1.5}, r"windows must be 'auto' or an integer from 1 to 1024"),
    ([1], {"windows": 1025}, r"windows must be 'auto' or an integer from 1 to 1024"),
    ([1], {"windows": "many"}, r"windows must be 'auto' or an integer from 1 to 1024"),
    ([1], {"bins": 0}, r"bins must be a positive integer"),
    ([1], {"bins": 2.5}, r"bins must be a positive integer"),
    (list(range(100)), {"shifts": 2, "windows": 4}, r"shifts and windows cannot both be above 1"),
    (list(range(100)), {"shifts": 2, "bins": 64}, r"with shifts above 1 the fits take bins = num_points"),
    ([1], {"resolution": -1}, r"resolution must be a finite real scalar >= 0"),
    ([1], {"resolution": math.inf}, r"resolution must be a finite real scalar >= 0"),
    ([1], {"resolution": math.nan}, r"resolution must be a finite real scalar >= 0"),
    ([1], {"resolution": [1, 2]}, r"resolution must be a finite real scalar >= 0"),
    ([1], {"atoms": "some"}, r"atoms must be 'auto' or 'none'"),
    ([1], {"atoms": None}, r"atoms must be 'auto' or 'none'"),
    ([1], {"tails": "heavy"}, r"tails must be 'auto' or 'none'"),
])
def test_unusable_input_is_refused_with_a_message_that_names_it(x, options, message):
    with pytest.raises(ValueError, match="^%s$" % message):
        pwpolydensity.density(x, **options)


def test_only_nan_is_no_data_after_the_warning_that_drops_it():
    with pytest.warns(Warning, match=r"dropped 3 NaN value\(s\)"):
        with pytest.raises(ValueError, match="no observations left after dropping NaN"):
            pwpolydensity.density([math.nan] * 3)


def test_infinite_values_are_refused_after_the_nan_warning():
    with pytest.warns(Warning, match=r"dropped 1 NaN value\(s\)"):
        with pytest.raises(ValueError, match=r"x has 1 infinite value\(s\)"):
            pwpolydensity.density([1, math.inf, math.nan])


def test_clean_input_gives_no_warning():
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        pwpolydensity.density([0.3, 0.1, 0.2], num_points=64, shifts=8, penalty=1, max_order=2)


def test_warnings_point_at_the_callers_line():
    with pytest.warns(Warning) as caught:
        pwpolydensity.density([0.3, math.nan, 0.5], num_points=100)
    assert [w.filename for w in caught] == [__file__, __file__]


@pytest.mark.parametrize("x, warns, why", [
    ([round(i / 10) for i in range(1, 101)], True, "100 values on 11 integers"),
    (list(range(1, 41)) + [41 + i // 2 for i in range(60)], True, "60 of 100 in pairs"),
    (list(range(1, 51)) + [51 + i // 2 for i in range(50)], False, "50 of 100: not most"),
    ([1, 1, 1, 2, 2], False, "under 20 observations: too few to show a comb"),
])
def test_mostly_tied_data_warn_and_name_the_resolution_option(x, warns, why):
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        pwpolydensity.density(x)
        pwpolydensity.density(x, resolution=1)
    messages = [str(w.message) for w in caught if issubclass(w.category, Warning)]
    if warns:
        # Only the call without the option warns.
        assert len(messages) == 1 and "resolution=r spreads each value" in messages[0], why
    else:
        assert messages == [], why
