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


class BuildModel:
    """The build's library's model functions, called through ctypes on plain
    Python lists: the reference for the package's FittedDensity."""

    PDF, LOGPDF, CDF, SF, CUMHAZARD, PPF, ISF = range(7)

    def __init__(self, library):
        self.library = library
        size = ctypes.c_size_t
        handle = ctypes.c_void_p
        doubles = ctypes.POINTER(ctypes.c_double)
        signatures = {
            "pwpolyModelFit": (ctypes.c_int, [doubles, ctypes.c_int, ctypes.c_int, ctypes.c_double,
                                              ctypes.c_int, ctypes.c_int, ctypes.c_double,
                                              ctypes.c_double, ctypes.POINTER(handle),
                                              ctypes.c_char_p, size]),
            "pwpolyModelFitWindows": (ctypes.c_int, [doubles, ctypes.c_int, ctypes.c_int,
                                                     ctypes.c_double, ctypes.c_int, ctypes.c_int,
                                                     doubles, doubles, ctypes.c_double,
                                                     ctypes.c_double, ctypes.POINTER(handle),
                                                     ctypes.c_char_p, size]),
            "pwpolyModelLoadText": (ctypes.c_int, [ctypes.c_char_p, size, ctypes.POINTER(handle),
                                                   ctypes.c_char_p, size]),
            "pwpolyModelSaveText": (size, [handle, ctypes.c_char_p, size]),
            "pwpolyModelEvaluate": (ctypes.c_int, [handle, ctypes.c_int, doubles, size, doubles]),
            "pwpolyModelIntegrate": (None, [handle, doubles, doubles, size, doubles]),
            "pwpolyModelFree": (None, [handle]),
            "pwpolyGeneratorSeed": (None, [ctypes.c_void_p, ctypes.c_uint64]),
            "pwpolyGeneratorUniform": (None, [ctypes.c_void_p, size, doubles]),
        }
        for name, (restype, argtypes) in signatures.items():
            function = getattr(library, name)
            function.restype = restype
            function.argtypes = argtypes

    def fit_text(self, unit_data, n_bins, penalty, max_poly_order, n_shifts, lo, hi):
        """The text of the model pwpolyModelFit makes of unit_data."""
        values = (ctypes.c_double * max(1, len(unit_data)))(*unit_data)
        model = ctypes.c_void_p()
        message = ctypes.create_string_buffer(256)
        status = self.library.pwpolyModelFit(values, len(unit_data), n_bins, penalty, max_poly_order,
                                             n_shifts, lo, hi, ctypes.byref(model), message, 256)
        assert status == 0, message.value
        try:
            return self._text(model)
        finally:
            self.library.pwpolyModelFree(model)

    def fit_windows_text(self, data, n_bins, penalty, max_poly_order, window_lo, window_hi, lo,
                         hi):
        """The text of the model pwpolyModelFitWindows makes of data."""
        values = (ctypes.c_double * max(1, len(data)))(*data)
        los = (ctypes.c_double * len(window_lo))(*window_lo)
        his = (ctypes.c_double * len(window_hi))(*window_hi)
        model = ctypes.c_void_p()
        message = ctypes.create_string_buffer(256)
        status = self.library.pwpolyModelFitWindows(values, len(data), n_bins, penalty,
                                                    max_poly_order, len(window_lo), los, his, lo,
                                                    hi, ctypes.byref(model), message, 256)
        assert status == 0, message.value
        try:
            return self._text(model)
        finally:
            self.library.pwpolyModelFree(model)

    def _text(self, model):
        length = self.library.pwpolyModelSaveText(model, None, 0)
        buffer = ctypes.create_string_buffer(length + 1)
        self.library.pwpolyModelSaveText(model, buffer, length + 1)
        return buffer.raw[:length].decode("ascii")

    def _load(self, text):
        data = text.encode("ascii")
        model = ctypes.c_void_p()
        message = ctypes.create_string_buffer(256)
        status = self.library.pwpolyModelLoadText(data, len(data), ctypes.byref(model), message, 256)
        assert status == 0, message.value
        return model

    def evaluate(self, text, which, points):
        """pwpolyModelEvaluate of the model in text at a list of points."""
        model = self._load(text)
        try:
            values = (ctypes.c_double * max(1, len(points)))(*points)
            out = (ctypes.c_double * max(1, len(points)))()
            assert self.library.pwpolyModelEvaluate(model, which, values, len(points), out) == 0
            return list(out[:len(points)])
        finally:
            self.library.pwpolyModelFree(model)

    def integrate(self, text, a, b):
        model = self._load(text)
        try:
            left = (ctypes.c_double * max(1, len(a)))(*a)
            right = (ctypes.c_double * max(1, len(b)))(*b)
            out = (ctypes.c_double * max(1, len(a)))()
            self.library.pwpolyModelIntegrate(model, left, right, len(a), out)
            return list(out[:len(a)])
        finally:
            self.library.pwpolyModelFree(model)

    def uniforms(self, seed, n):
        """The first n uniform values of the generator seeded with seed."""
        state = (ctypes.c_uint64 * 4)()
        self.library.pwpolyGeneratorSeed(state, seed)
        out = (ctypes.c_double * max(1, n))()
        self.library.pwpolyGeneratorUniform(state, n, out)
        return list(out[:n])


@pytest.fixture(scope="session")
def build_model():
    """The build's library's model functions (see BuildModel)."""
    path = os.environ.get("PWPOLY_BUILD_LIBRARY", os.path.join(CHECKOUT, "build", "libpwpolydensity.so"))
    if not os.path.exists(path):
        pytest.fail("the build's library %s is missing: build the project first, "
                    "or set PWPOLY_BUILD_LIBRARY" % path)
    return BuildModel(ctypes.CDLL(path))
