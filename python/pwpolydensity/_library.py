"""The C library inside the package, and the exact call of computeDensity."""
import ctypes
import operator
import os

import numpy as np

from ._convert import as_observations, real_scalar
from ._interrupt import NoWatch, Progress
from ._libname import library_file_name

INT32_MIN = -(2**31)
INT32_MAX = 2**31 - 1

# Result codes of computeDensityChecked (pwpolydensity.h).
_OK = 0
_OUT_OF_MEMORY = 1

_LIBRARY_PATH = os.path.join(os.path.dirname(os.path.abspath(__file__)), library_file_name())


def _load():
    # Always the copy beside this file, never a library found on the search
    # path: the package's results are those of the library it was built with.
    if not os.path.exists(_LIBRARY_PATH):
        raise ImportError(
            "pwpolydensity: the compiled library %s is missing; install the package with "
            "'pip install --no-build-isolation ./python' from a pwPolyDensity checkout" % _LIBRARY_PATH
        )
    library = ctypes.CDLL(_LIBRARY_PATH)
    doubles_in = np.ctypeslib.ndpointer(dtype=np.float64, ndim=1, flags="C_CONTIGUOUS")
    doubles_out = np.ctypeslib.ndpointer(dtype=np.float64, ndim=1, flags=("C_CONTIGUOUS", "WRITEABLE"))
    arguments = [doubles_in, ctypes.c_int, doubles_out, ctypes.c_int, ctypes.c_double, ctypes.c_int]
    library.computeDensity.argtypes = arguments
    library.computeDensity.restype = None
    library.computeDensityChecked.argtypes = arguments
    library.computeDensityChecked.restype = ctypes.c_int
    library.computeDensityProgress.argtypes = arguments + [ctypes.POINTER(Progress)]
    library.computeDensityProgress.restype = ctypes.c_int
    return library


_library = _load()


def _int32(value, name, low):
    try:
        number = operator.index(value)
    except TypeError:
        number = None
    if number is None or not low <= number <= INT32_MAX:
        raise ValueError("%s must be an integer from %d to %d" % (name, low, INT32_MAX))
    return number


def compute_density(data, n_bins, penalty, max_poly_order, _watch=None):
    """The library's computeDensity on data, exactly as given.

    data            observations, expected sorted ascending and inside [0, 1]
                    (neither is checked; see the project's docs/method.md
                    for what other data gives); any real array-like of one dimension,
                    converted to contiguous float64.
    n_bins          number of output points, 0 to 2**31 - 1.
    penalty         complexity penalty per polynomial coefficient, any real
                    number (the Octave function's default is
                    0.5 * math.log(len(data))).
    max_poly_order  highest polynomial order of a piece, a 32-bit integer
                    (<= 1 gives a piecewise constant estimate).

    Returns a new float64 array of n_bins values: for n_bins a power of two,
    element i is the density at i / n_bins. Raises MemoryError if the library
    runs out of memory.
    """
    observations = as_observations(data, "data")
    if observations.size > INT32_MAX:
        raise ValueError("data may have at most %d values" % INT32_MAX)
    n_bins = _int32(n_bins, "n_bins", 0)
    max_poly_order = _int32(max_poly_order, "max_poly_order", INT32_MIN)
    penalty_value = real_scalar(penalty)
    if penalty_value is None:
        raise ValueError("penalty must be a real number")
    out = np.empty(n_bins, dtype=np.float64)
    watch = _watch if _watch is not None else NoWatch()
    status = _library.computeDensityProgress(
        observations, observations.size, out, n_bins, penalty_value, max_poly_order,
        watch.stage("estimating")
    )
    watch.check(status)
    if status == _OUT_OF_MEMORY:
        raise MemoryError("out of memory while computing the density estimate")
    if status != _OK:
        raise RuntimeError("computeDensityChecked failed with code %d" % status)
    return out
