"""Shared fixtures: the C library as built by the project's CMake build, called
directly through ctypes, as the reference that the package must match bit
for bit.

Environment (set by CTest): PWPOLY_BUILD_LIBRARY, the build's
libpwpolydensity.so (default: build/libpwpolydensity.so of the checkout);
PWPOLY_SAMPLE, the bundled sample data/sample.txt.
"""
import ctypes
import os
import struct

import pytest

CHECKOUT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def bits(values):
    """The IEEE bit patterns of a sequence of doubles, for exact comparisons
    (NaN payloads and signed zeros included)."""
    return [struct.unpack("<Q", struct.pack("<d", float(v)))[0] for v in values]


@pytest.fixture(scope="session")
def library_density():
    """computeDensity of the build's library on a list of Python floats,
    returning a list: no numpy between the reference and the library."""
    path = os.environ.get("PWPOLY_BUILD_LIBRARY", os.path.join(CHECKOUT, "build", "libpwpolydensity.so"))
    if not os.path.exists(path):
        pytest.fail("the build's library %s is missing: build the project first, "
                    "or set PWPOLY_BUILD_LIBRARY" % path)
    library = ctypes.CDLL(path)
    doubles = ctypes.POINTER(ctypes.c_double)
    library.computeDensity.argtypes = [doubles, ctypes.c_int, doubles, ctypes.c_int,
                                       ctypes.c_double, ctypes.c_int]
    library.computeDensity.restype = None

    def call(data, n_bins, penalty, max_poly_order):
        values = (ctypes.c_double * max(1, len(data)))(*data)
        out = (ctypes.c_double * max(1, n_bins))()
        library.computeDensity(values, len(data), out, n_bins, penalty, max_poly_order)
        return list(out[:n_bins])

    return call


@pytest.fixture(scope="session")
def sample():
    """The bundled sample: 500 sorted observations in [0, 1]."""
    path = os.environ.get("PWPOLY_SAMPLE", os.path.join(CHECKOUT, "data", "sample.txt"))
    with open(path) as lines:
        return [float(token) for line in lines for token in line.split()]
