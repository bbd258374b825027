"""Conversions of the caller's values to what the library takes."""
import numbers

import numpy as np

# Booleans, signed and unsigned integers and floating point: values that
# convert to float64 as they stand. Complex, text, objects and dates do not.
_REAL_KINDS = "biuf"


def as_observations(values, name):
    """values as a new or shared contiguous 1-D float64 array.

    Any real array-like that is a vector: a scalar, a 1-D array, a row or a
    column; an empty array of any shape gives no observations. The masked
    values of a numpy masked array are left out (the mask says they are not
    observations); an object array whose elements are all real numbers
    (Python floats and ints, numpy scalars, Fraction) is taken as their values.
    """
    masked = isinstance(values, np.ma.MaskedArray)
    try:
        array = np.asarray(np.ma.getdata(values) if masked else values)
    except (TypeError, ValueError):
        # Ragged nesting and the like: not a vector of numbers.
        array = None
    if array is None:
        raise ValueError("%s must be a real numeric vector" % name)
    is_vector = array.ndim <= 1 or (array.ndim == 2 and min(array.shape) == 1) or array.size == 0
    if array.dtype.kind == "O":
        array = _object_reals(array)
    if array is None or array.dtype.kind not in _REAL_KINDS or not is_vector:
        raise ValueError("%s must be a real numeric vector" % name)
    if masked:
        keep = ~np.ma.getmaskarray(values)
        array = np.asarray(array)[np.asarray(keep).reshape(np.shape(array))]
    return np.ascontiguousarray(array, dtype=np.float64).reshape(-1)


def _object_reals(array):
    """An object array of real numbers as float64; None for anything else."""
    if not all(isinstance(v, numbers.Real) and not isinstance(v, (bool, np.bool_))
               for v in array.flat):
        return None
    return array.astype(np.float64)


def real_scalar(value):
    """value as a Python float if it is one real number, else None."""
    if isinstance(value, (bool, numbers.Real, np.bool_)):
        return float(value)
    if isinstance(value, np.ndarray) and value.ndim == 0 and value.dtype.kind in _REAL_KINDS:
        return float(value)
    return None


def whole_number(value, low, high):
    """value as a Python int if it is a real, integer-valued number in
    [low, high] (a float such as 512.0 included), else None. A bool is no
    count: True is not taken as 1."""
    if isinstance(value, (bool, np.bool_)) or (
            isinstance(value, np.ndarray) and value.dtype.kind == "b"):
        return None
    number = real_scalar(value)
    if number is None or not low <= number <= high or number != int(number):
        return None
    return int(number)
