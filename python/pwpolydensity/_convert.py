"""Conversions of the caller's values to what the library takes."""
import numbers

import numpy as np

# Booleans, signed and unsigned integers and floating point: values that
# convert to float64 as they stand. Complex, text, objects and dates do not.
_REAL_KINDS = "biuf"


def as_observations(values, name):
    """values as a new or shared contiguous 1-D float64 array.

    Any real array-like that is a vector: a scalar, a 1-D array, a row or a
    column; an empty array of any shape gives no observations.
    """
    try:
        array = np.asarray(values)
    except (TypeError, ValueError):
        # Ragged nesting and the like: not a vector of numbers.
        array = None
    if array is None:
        raise ValueError("%s must be a real numeric vector" % name)
    is_vector = array.ndim <= 1 or (array.ndim == 2 and min(array.shape) == 1) or array.size == 0
    if array.dtype.kind not in _REAL_KINDS or not is_vector:
        raise ValueError("%s must be a real numeric vector" % name)
    return np.ascontiguousarray(array, dtype=np.float64).reshape(-1)


def real_scalar(value):
    """value as a Python float if it is one real number, else None."""
    if isinstance(value, (bool, numbers.Real, np.bool_)):
        return float(value)
    if isinstance(value, np.ndarray) and value.ndim == 0 and value.dtype.kind in _REAL_KINDS:
        return float(value)
    return None


def whole_number(value, low, high):
    """value as a Python int if it is a real, integer-valued number in
    [low, high] (a float such as 512.0 included), else None."""
    number = real_scalar(value)
    if number is None or not low <= number <= high or number != int(number):
        return None
    return int(number)
