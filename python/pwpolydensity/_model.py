"""fit(): the estimate as a model object, every number from the C model.

The C library's pwpolyModel (pwpolydensity_model.h) holds the pieces of the
fit; this module maps the caller's data onto [0, 1] as density() does, hands
the C model the support and the shifts, and asks it for every value. So the
package, the Octave function and the command-line tool give the same bits for
the same model.
"""
import ctypes
import json
import math
import operator
from typing import NamedTuple, Tuple
import weakref

import numpy as np

from ._frontend import _prepare, default_windows, part_settings, windows_of
from ._interrupt import NoWatch, Progress, Watch
from ._library import INT32_MAX, _library

# Result codes of pwpolydensity.h and pwpolydensity_model.h.
_OK = 0
_OUT_OF_MEMORY = 1
_INVALID_ARGUMENT = 3
_MALFORMED_MODEL = 4

_PDF, _LOGPDF, _CDF, _SF, _CUMHAZARD, _PPF, _ISF = range(7)

_MESSAGE_SIZE = 512
_JSON_FORMAT = "pwpolydensity-model"
_SEED_MAX = 2**64 - 1


class _Info(ctypes.Structure):
    _fields_ = [("lo", ctypes.c_double), ("hi", ctypes.c_double), ("nData", ctypes.c_int),
                ("nBins", ctypes.c_int), ("penalty", ctypes.c_double),
                ("maxPolyOrder", ctypes.c_int), ("nShifts", ctypes.c_int)]


class _Piece(ctypes.Structure):
    _fields_ = [("left", ctypes.c_double), ("right", ctypes.c_double), ("order", ctypes.c_int),
                ("coefficients", ctypes.POINTER(ctypes.c_double)), ("scale", ctypes.c_double)]


class _Generator(ctypes.Structure):
    _fields_ = [("state", ctypes.c_uint64 * 4)]


def _bind(library):
    model = ctypes.c_void_p
    model_out = ctypes.POINTER(ctypes.c_void_p)
    size = ctypes.c_size_t
    doubles_in = np.ctypeslib.ndpointer(dtype=np.float64, ndim=1, flags="C_CONTIGUOUS")
    doubles_out = np.ctypeslib.ndpointer(dtype=np.float64, ndim=1, flags=("C_CONTIGUOUS", "WRITEABLE"))
    generator = ctypes.POINTER(_Generator)
    progress = ctypes.POINTER(Progress)
    signatures = {
        "pwpolyModelFit": (ctypes.c_int, [doubles_in, ctypes.c_int, ctypes.c_int, ctypes.c_double,
                                          ctypes.c_int, ctypes.c_int, ctypes.c_double,
                                          ctypes.c_double, model_out, ctypes.c_char_p, size]),
        "pwpolyModelFitWindows": (ctypes.c_int, [doubles_in, ctypes.c_int, ctypes.c_int,
                                                 ctypes.c_double, ctypes.c_int, ctypes.c_int,
                                                 doubles_in, doubles_in, ctypes.c_double,
                                                 ctypes.c_double, model_out, ctypes.c_char_p,
                                                 size]),
        "pwpolyModelFitProgress": (ctypes.c_int, [doubles_in, ctypes.c_int, ctypes.c_int,
                                                  ctypes.c_double, ctypes.c_int, ctypes.c_int,
                                                  ctypes.c_double, ctypes.c_double, progress,
                                                  model_out, ctypes.c_char_p, size]),
        "pwpolyModelFitWindowsProgress": (ctypes.c_int, [doubles_in, ctypes.c_int, ctypes.c_int,
                                                         ctypes.c_double, ctypes.c_int,
                                                         ctypes.c_int, doubles_in, doubles_in,
                                                         ctypes.c_double, ctypes.c_double,
                                                         progress, model_out, ctypes.c_char_p,
                                                         size]),
        "pwpolyModelCrossValidateProgress": (ctypes.c_int, [doubles_in, ctypes.c_int,
                                                            ctypes.c_int, ctypes.c_int,
                                                            ctypes.c_int, doubles_in,
                                                            ctypes.c_int, doubles_out, progress,
                                                            ctypes.c_char_p, size]),
        "pwpolyModelWindow": (ctypes.c_int, [model, ctypes.c_int,
                                             ctypes.POINTER(ctypes.c_double),
                                             ctypes.POINTER(ctypes.c_double),
                                             ctypes.POINTER(ctypes.c_double)]),
        "pwpolyModelAddAtom": (ctypes.c_int, [model, ctypes.c_double, ctypes.c_double,
                                              ctypes.c_char_p, size]),
        "pwpolyModelAtomCount": (ctypes.c_int, [model]),
        "pwpolyModelGetAtom": (ctypes.c_int, [model, ctypes.c_int,
                                              ctypes.POINTER(ctypes.c_double),
                                              ctypes.POINTER(ctypes.c_double)]),
        "pwpolyModelMix": (ctypes.c_int, [ctypes.POINTER(ctypes.c_void_p),
                                          np.ctypeslib.ndpointer(dtype=np.float64, ndim=1,
                                                                 flags="C_CONTIGUOUS"),
                                          ctypes.c_int, model_out, ctypes.c_char_p, size]),
        "pwpolyModelShare": (ctypes.c_int, [model, ctypes.c_int,
                                            ctypes.POINTER(ctypes.c_double)]),
        "pwpolyModelCrossValidate": (ctypes.c_int, [doubles_in, ctypes.c_int, ctypes.c_int,
                                                    ctypes.c_int, ctypes.c_int, doubles_in,
                                                    ctypes.c_int, doubles_out, ctypes.c_char_p,
                                                    size]),
        "pwpolyModelFree": (None, [model]),
        "pwpolyModelGetInfo": (_Info, [model]),
        "pwpolyModelShift": (ctypes.c_double, [model, ctypes.c_int]),
        "pwpolyModelPieceCount": (ctypes.c_int, [model, ctypes.c_int]),
        "pwpolyModelGetPiece": (ctypes.c_int, [model, ctypes.c_int, ctypes.c_int,
                                               ctypes.POINTER(_Piece)]),
        "pwpolyModelEvaluate": (ctypes.c_int, [model, ctypes.c_int, doubles_in, size, doubles_out]),
        "pwpolyModelIntegrate": (None, [model, doubles_in, doubles_in, size, doubles_out]),
        "pwpolyGeneratorSeed": (None, [generator, ctypes.c_uint64]),
        "pwpolyModelDraw": (None, [model, generator, size, doubles_out]),
        "pwpolyModelSaveText": (size, [model, ctypes.c_char_p, size]),
        "pwpolyModelLoadText": (ctypes.c_int, [ctypes.c_char_p, size, model_out,
                                               ctypes.c_char_p, size]),
    }
    for name, (restype, argtypes) in signatures.items():
        function = getattr(library, name)
        function.restype = restype
        function.argtypes = argtypes
    return library


_c = _bind(_library)


class Piece(NamedTuple):
    """One piece of one component, in unit coordinates (see Pieces)."""

    left: float
    right: float
    order: int
    coefficients: np.ndarray


class Pieces(NamedTuple):
    """The model's pieces, as the C model holds them (read-only copies).

    support     (lo, hi): unit position u = (x - lo) / (hi - lo).
    scale       the factor of every piece, 1 / n (of component 0's pieces
                in a mixture, whose parts have scales of their own: see
                scales).
    shifts      per component k, its shift t_k in unit positions.
    components  per component k, its Piece tuples, left to right; they
                partition [0, 1].
    windows     per component k, (lo_k, hi_k, weight_k): its own window in
                the units of the data and its weight; (lo, hi, 1.0) unless
                the model was fitted on windows.
    atoms       per atom, (at, mass): a point mass, ascending in at; the
                components' density is scaled by 1 - (the masses summed in
                that order).
    shares      per component k, its share of the mass: 1 / (the number of
                components), or a mixture part's share over its count.

    Component k at unit position u: take w = u + t_k, less 1 when that
    reaches 1; in the piece with left <= w <= right, with
    s = ((w - left) / (right - left)) * 2 - 1, its value is
    g_k(u) = scales[k] * sum_j coefficients[j] * T_j(s) (Chebyshev polynomials
    of the first kind, j = 0 .. order - 1). The density at x in [lo, hi] is
    the mean over the components, (g_0(u) + ... + g_{S-1}(u)) / S, divided
    by hi - lo. The C model evaluates this in a fixed order of operations;
    use the model's methods for its exact bits.

    A model fitted on windows has no shifts: component k maps x from its
    own window, u_k = (x - lo_k) / (hi_k - lo_k), is 0 outside it, and its
    density there is g_k(u_k) / (hi_k - lo_k) * weight_k; the model's density
    on [lo, hi] is the mean of those (for a mixture, the sum of each times
    its share), and 0 outside [lo, hi].
    """

    support: Tuple[float, float]
    scale: float
    shifts: Tuple[float, ...]
    components: Tuple[Tuple[Piece, ...], ...]
    windows: Tuple[Tuple[float, float, float], ...] = ()
    atoms: Tuple[Tuple[float, float], ...] = ()
    shares: Tuple[float, ...] = ()
    scales: Tuple[float, ...] = ()


def _message(buffer):
    return buffer.value.decode("utf-8", "replace")


def _check_status(status, buffer, what):
    if status == _OK:
        return
    if status == _OUT_OF_MEMORY:
        raise MemoryError("out of memory while %s" % what)
    if status in (_INVALID_ARGUMENT, _MALFORMED_MODEL):
        raise ValueError(_message(buffer))
    raise RuntimeError("the C model failed with code %d while %s" % (status, what))


def _real_array(values, name):
    """values as a contiguous 1-D float64 copy, and their shape."""
    try:
        array = np.asarray(values)
    except (TypeError, ValueError):
        array = None
    if array is None or array.dtype.kind not in "biuf":
        raise TypeError("%s must be real numbers (a number or an array of them)" % name)
    return np.ascontiguousarray(array, dtype=np.float64).reshape(-1), array.shape


def _shaped(out, shape):
    # scipy.stats' convention: a scalar in gives a scalar out.
    if shape == ():
        return np.float64(out[0])
    return out.reshape(shape)


def _size(size):
    if size is None:
        return ()
    dims = size if isinstance(size, tuple) else (size,)
    shape = []
    for dim in dims:
        try:
            number = operator.index(dim)
        except TypeError:
            number = -1
        if isinstance(dim, (bool, np.bool_)) or number < 0:
            raise ValueError("size must be None, a non-negative integer or a tuple of them")
        shape.append(number)
    return tuple(shape)


def _seed(random_state):
    if random_state is None:
        # A fresh seed from numpy's default source of entropy.
        return int(np.random.SeedSequence().generate_state(1, np.uint64)[0])
    number = operator.index(random_state)
    if not 0 <= number <= _SEED_MAX:
        raise ValueError("random_state must be an integer seed from 0 to 2**64 - 1")
    return number


def _is_integer(value):
    if isinstance(value, (bool, np.bool_)):
        return False
    try:
        operator.index(value)
    except TypeError:
        return False
    return True


class FittedDensity:
    """A fitted piecewise polynomial density: the C model behind a
    scipy.stats-like interface.

    Make one with pwpolydensity.fit(x, ...) or load one with from_json,
    from_text or load. Every method takes numbers or arrays of any shape and
    returns float64 values of the same shape (a scalar for a scalar); every
    value comes from the C model. The object is immutable; its C model is
    released when the object is garbage collected.
    """

    __slots__ = ("_handle", "_finalizer", "_pieces", "__weakref__")

    def __init__(self):
        raise TypeError("make a FittedDensity with pwpolydensity.fit(x) or FittedDensity.load(path)")

    @classmethod
    def _own(cls, handle):
        self = object.__new__(cls)
        self._handle = handle
        self._pieces = None
        self._finalizer = weakref.finalize(self, _c.pwpolyModelFree, handle)
        return self

    # The model's functions. -----------------------------------------------

    def _evaluate(self, which, points, name):
        flat, shape = _real_array(points, name)
        out = np.empty(flat.size, dtype=np.float64)
        status = _c.pwpolyModelEvaluate(self._handle, which, flat, flat.size, out)
        if status != _OK:
            raise RuntimeError("pwpolyModelEvaluate failed with code %d" % status)
        return _shaped(out, shape)

    def pdf(self, x):
        """The density at x (0 outside the support), in 1 / units of x."""
        return self._evaluate(_PDF, x, "x")

    def logpdf(self, x):
        """log of the density at x; -inf where the density is not positive."""
        return self._evaluate(_LOGPDF, x, "x")

    def cdf(self, x):
        """The integral of the density from lo to x: 0 below lo, 1 above hi."""
        return self._evaluate(_CDF, x, "x")

    def sf(self, x):
        """The survival function, the integral from x to hi, summed from the
        right: far into the upper tail it keeps its relative accuracy, short
        of the rounding of the unit position (x - lo) / (hi - lo), which
        moves the distance to hi by about 2^-52 of the support's width."""
        return self._evaluate(_SF, x, "x")

    def cumhazard(self, x):
        """The cumulative hazard -log(sf(x))."""
        return self._evaluate(_CUMHAZARD, x, "x")

    def ppf(self, q):
        """The quantile: the smallest x with cdf(x) >= q; NaN for q outside
        [0, 1], lo and hi for 0 and 1."""
        return self._evaluate(_PPF, q, "q")

    def isf(self, q):
        """The upper quantile: the smallest x with sf(x) <= q; NaN for q
        outside [0, 1]."""
        return self._evaluate(_ISF, q, "q")

    def integrate(self, a, b):
        """The integral of the density over [a, b] (negative for b < a), ends
        outside the support clamped to it; a and b broadcast together."""
        a_flat, a_shape = _real_array(a, "a")
        b_flat, b_shape = _real_array(b, "b")
        try:
            shape = np.broadcast_shapes(a_shape, b_shape)
        except ValueError:
            raise ValueError("a and b must broadcast to one shape, not %s and %s"
                             % (a_shape, b_shape)) from None
        a_flat = np.ascontiguousarray(np.broadcast_to(a_flat.reshape(a_shape), shape)).reshape(-1)
        b_flat = np.ascontiguousarray(np.broadcast_to(b_flat.reshape(b_shape), shape)).reshape(-1)
        out = np.empty(a_flat.size, dtype=np.float64)
        _c.pwpolyModelIntegrate(self._handle, a_flat, b_flat, a_flat.size, out)
        return _shaped(out, shape)

    def rvs(self, size=None, random_state=None):
        """Draws from the model by inverse transform.

        size          None (one draw, a scalar), an integer or a shape tuple.
        random_state  None or an integer seed from 0 to 2**64 - 1: the C
                      model's own generator (xoshiro256** seeded through
                      SplitMix64; None takes a fresh seed from numpy's
                      entropy), so that a seed gives the same draws on every
                      build and front end. A numpy Generator or RandomState:
                      its uniform values on [0, 1) through ppf.
        """
        shape = _size(size)
        count = math.prod(shape)
        if random_state is None or _is_integer(random_state):
            generator = _Generator()
            _c.pwpolyGeneratorSeed(ctypes.byref(generator), _seed(random_state))
            out = np.empty(count, dtype=np.float64)
            _c.pwpolyModelDraw(self._handle, ctypes.byref(generator), count, out)
            return _shaped(out, shape)
        if isinstance(random_state, np.random.Generator):
            uniform = random_state.random(count)
        elif isinstance(random_state, np.random.RandomState):
            uniform = random_state.random_sample(count)
        else:
            raise TypeError("random_state must be None, an integer seed, a numpy Generator "
                            "or a numpy RandomState")
        return _shaped(self.ppf(uniform), shape)

    # What the model is. ---------------------------------------------------

    @property
    def support(self):
        """(lo, hi), in the units of the data."""
        info = _c.pwpolyModelGetInfo(self._handle)
        return (info.lo, info.hi)

    @property
    def info(self):
        """What the model was fitted with, a new dict: 'support' (lo, hi),
        'n' (observations), 'n_bins' (the estimate's nBins; also under its
        older name 'num_points'), 'penalty', 'max_order', 'shifts' (the
        number of components), 'shift_cells' (each component's shift in
        output cells), 'window_bounds' (each component's window (lo_k,
        hi_k); the support itself unless fitted on windows) and 'atoms'
        ((at, mass) per point mass)."""
        info = _c.pwpolyModelGetInfo(self._handle)
        cells = tuple(int(round(_c.pwpolyModelShift(self._handle, k) * info.nBins))
                      for k in range(info.nShifts))
        bounds = tuple(w[:2] for w in self.pieces.windows)
        return {"support": (info.lo, info.hi), "n": info.nData, "num_points": info.nBins,
                "n_bins": info.nBins, "penalty": info.penalty, "max_order": info.maxPolyOrder,
                "shifts": info.nShifts, "shift_cells": cells, "window_bounds": bounds,
                "atoms": self.pieces.atoms}

    @property
    def pieces(self):
        """The pieces of the model (a Pieces tuple; its doc says how to
        evaluate them)."""
        if self._pieces is None:
            self._pieces = self._read_pieces()
        return self._pieces

    def _read_pieces(self):
        info = _c.pwpolyModelGetInfo(self._handle)
        scale = None
        scales = []
        shifts = []
        components = []
        windows = []
        shares = []
        for k in range(info.nShifts):
            share = ctypes.c_double()
            _c.pwpolyModelShare(self._handle, k, ctypes.byref(share))
            shares.append(share.value)
            shifts.append(_c.pwpolyModelShift(self._handle, k))
            window = [ctypes.c_double() for _ in range(3)]
            _c.pwpolyModelWindow(self._handle, k, *(ctypes.byref(w) for w in window))
            windows.append(tuple(w.value for w in window))
            pieces = []
            for i in range(_c.pwpolyModelPieceCount(self._handle, k)):
                piece = _Piece()
                status = _c.pwpolyModelGetPiece(self._handle, k, i, ctypes.byref(piece))
                if status != _OK:
                    raise RuntimeError("pwpolyModelGetPiece failed with code %d" % status)
                coefficients = np.array(piece.coefficients[:piece.order], dtype=np.float64)
                coefficients.flags.writeable = False
                pieces.append(Piece(piece.left, piece.right, piece.order, coefficients))
                if i == 0:
                    scales.append(piece.scale)
                elif piece.scale != scales[-1]:
                    raise RuntimeError("a component's pieces have different scales")
                if scale is None:
                    scale = piece.scale
            components.append(tuple(pieces))
        atoms = []
        for k in range(_c.pwpolyModelAtomCount(self._handle)):
            at, mass = ctypes.c_double(), ctypes.c_double()
            _c.pwpolyModelGetAtom(self._handle, k, ctypes.byref(at), ctypes.byref(mass))
            atoms.append((at.value, mass.value))
        return Pieces((info.lo, info.hi), scale, tuple(shifts), tuple(components), tuple(windows),
                      tuple(atoms), tuple(shares), tuple(scales))

    def __repr__(self):
        info = self.info
        return ("<FittedDensity of %d observations on [%r, %r]: n_bins=%d, penalty=%r, "
                "max_order=%d, components=%d>" % (info["n"], info["support"][0],
                                                  info["support"][1], info["n_bins"],
                                                  info["penalty"], info["max_order"],
                                                  info["shifts"]))

    # Saving and loading. --------------------------------------------------

    def to_text(self):
        """The C model's text format ("pwpolydensity-model 1", hexadecimal
        floats): the file the command-line tool and the Octave function
        read. It reloads to the same bits."""
        length = _c.pwpolyModelSaveText(self._handle, None, 0)
        buffer = ctypes.create_string_buffer(length + 1)
        written = _c.pwpolyModelSaveText(self._handle, buffer, length + 1)
        if written != length:
            raise RuntimeError("pwpolyModelSaveText changed its length")
        return buffer.raw[:length].decode("ascii")

    def to_json(self):
        """JSON {"format": "pwpolydensity-model", "text": to_text()}: the C
        text unchanged inside a JSON string."""
        return json.dumps({"format": _JSON_FORMAT, "text": self.to_text()})

    def save(self, path):
        """Writes to_text() to the file path."""
        with open(path, "wb") as file:
            file.write(self.to_text().encode("ascii"))

    @classmethod
    def from_text(cls, text):
        """The model of a text that to_text (or the C library) wrote."""
        if isinstance(text, str):
            try:
                data = text.encode("utf-8")
            except UnicodeEncodeError:
                raise ValueError("text is not a pwpolydensity model: it is not valid text") from None
        elif isinstance(text, (bytes, bytearray)):
            data = bytes(text)
        else:
            raise TypeError("text must be a str or bytes, not %s" % type(text).__name__)
        handle = ctypes.c_void_p()
        message = ctypes.create_string_buffer(_MESSAGE_SIZE)
        status = _c.pwpolyModelLoadText(data, len(data), ctypes.byref(handle), message, _MESSAGE_SIZE)
        if status == _MALFORMED_MODEL:
            raise ValueError("text is not a pwpolydensity model: %s" % _message(message))
        _check_status(status, message, "loading a model")
        return cls._own(handle.value)

    @classmethod
    def from_json(cls, text):
        """The model of a text that to_json wrote."""
        if not isinstance(text, (str, bytes, bytearray)):
            raise TypeError("text must be a str or bytes, not %s" % type(text).__name__)
        try:
            document = json.loads(text)
        except ValueError as error:
            raise ValueError("text is not JSON: %s" % error) from None
        if (not isinstance(document, dict) or document.get("format") != _JSON_FORMAT
                or not isinstance(document.get("text"), str)):
            raise ValueError('text is not a pwpolydensity model in JSON: it needs "format": "%s" '
                             'and the model as a "text" string' % _JSON_FORMAT)
        return cls.from_text(document["text"])

    @classmethod
    def load(cls, path):
        """The model in the file path: the text format, or to_json's JSON."""
        with open(path, "rb") as file:
            data = file.read()
        if data.lstrip()[:1] == b"{":
            return cls.from_json(data)
        return cls.from_text(data)

    def __reduce__(self):
        # Pickles as its text: the same bits after unpickling.
        return (_from_text, (self.to_text(),))

    # Plotting. ------------------------------------------------------------

    def plot(self, ax=None, function="pdf", num_points=1025, **kwargs):
        """Plots a function of the model over its support with matplotlib.

        ax          a matplotlib Axes; None: the current one (pyplot.gca()).
        function    'pdf' (default), 'logpdf', 'cdf', 'sf' or 'cumhazard'.
        num_points  number of equally spaced points from lo to hi, >= 2.
        kwargs      go to ax.plot.

        Returns ax. Raises ImportError when ax is None and matplotlib is not
        installed.
        """
        functions = {"pdf": self.pdf, "logpdf": self.logpdf, "cdf": self.cdf, "sf": self.sf,
                     "cumhazard": self.cumhazard}
        if not isinstance(function, str) or function not in functions:
            raise ValueError("function must be 'pdf', 'logpdf', 'cdf', 'sf' or 'cumhazard'")
        if not _is_integer(num_points) or operator.index(num_points) < 2:
            raise ValueError("num_points must be an integer >= 2")
        if ax is None:
            try:
                import matplotlib.pyplot as pyplot
            except ImportError as error:
                raise ImportError("FittedDensity.plot needs matplotlib, which is not installed "
                                  "(pip install matplotlib, or Debian's python3-matplotlib)") from error
            ax = pyplot.gca()
        lo, hi = self.support
        n = operator.index(num_points)
        x = lo + (hi - lo) * (np.arange(n) / (n - 1))
        ax.plot(x, functions[function](x), **kwargs)
        ax.set_xlabel("x")
        ax.set_ylabel(function)
        return ax


def _from_text(text):
    return FittedDensity.from_text(text)


def _fit_plain(prepared, n_shifts):
    u = prepared.u
    if u.size > INT32_MAX:
        raise ValueError("x may have at most %d values" % INT32_MAX)
    lo, hi = prepared.support
    handle = ctypes.c_void_p()
    message = ctypes.create_string_buffer(_MESSAGE_SIZE)
    watch = _watch_of(prepared)
    status = _c.pwpolyModelFitProgress(u, u.size, prepared.n_bins, prepared.penalty,
                                       prepared.max_order, n_shifts, lo, hi,
                                       watch.stage("the plain estimate"), ctypes.byref(handle),
                                       message, _MESSAGE_SIZE)
    watch.check(status)
    _check_status(status, message, "fitting the model")
    return FittedDensity._own(handle.value)


def _fit_windows(prepared, count):
    x = np.ascontiguousarray(prepared.x, dtype=np.float64)
    lo, hi = prepared.support
    window_lo, window_hi = windows_of(x, prepared.support_choice, lo, hi, count)
    handle = ctypes.c_void_p()
    message = ctypes.create_string_buffer(_MESSAGE_SIZE)
    watch = _watch_of(prepared)
    status = _c.pwpolyModelFitWindowsProgress(x, x.size, prepared.n_bins, prepared.penalty,
                                              prepared.max_order, count, window_lo, window_hi, lo,
                                              hi, watch.stage("%d windows" % count),
                                              ctypes.byref(handle), message, _MESSAGE_SIZE)
    watch.check(status)
    _check_status(status, message, "fitting the model")
    return FittedDensity._own(handle.value)


def _watch_of(prepared):
    return getattr(prepared, "watch", None) or NoWatch()


def cross_validation_scores(u, n_bins, max_order, folds, penalties, watch=None):
    """pwpolyModelCrossValidate: the held-out log-likelihood of each penalty."""
    watch = watch or NoWatch()
    u = np.ascontiguousarray(u, dtype=np.float64)
    penalties = np.ascontiguousarray(penalties, dtype=np.float64)
    scores = np.empty(penalties.size, dtype=np.float64)
    message = ctypes.create_string_buffer(_MESSAGE_SIZE)
    status = _c.pwpolyModelCrossValidateProgress(u, u.size, n_bins, max_order, folds, penalties,
                                                 penalties.size, scores,
                                                 watch.stage("cross-validation"), message,
                                                 _MESSAGE_SIZE)
    watch.check(status)
    _check_status(status, message, "cross-validating the penalty")
    return scores


def _with_atoms(model, atoms):
    for at, mass in atoms:
        message = ctypes.create_string_buffer(_MESSAGE_SIZE)
        status = _c.pwpolyModelAddAtom(model._handle, at, mass, message, _MESSAGE_SIZE)
        _check_status(status, message, "setting an atom apart")
    model._pieces = None
    return model


def _fit_core_and_tails(prepared):
    """The core's observations fitted as raw data with the 'auto' support are
    (plain on the core's own support where that is one piece, else on
    windows around the core), the others plainly on [lo, hi], mixed by
    share of observations; and the core's number of windows. As the Octave
    function's coreAndTails."""
    x = np.ascontiguousarray(prepared.x, dtype=np.float64)
    lo, hi = prepared.support
    core_lo, core_hi = prepared.core
    inside = (x >= core_lo) & (x <= core_hi)
    core_x = np.ascontiguousarray(x[inside])
    tail_x = np.ascontiguousarray(x[~inside])
    n = x.size
    penalty, order, bins = part_settings(core_x.size, prepared)
    a, b = float(core_x[0]), float(core_x[-1])
    r = b - a

    watch = _watch_of(prepared)

    def on_windows(window_lo, window_hi):
        handle = ctypes.c_void_p()
        message = ctypes.create_string_buffer(_MESSAGE_SIZE)
        status = _c.pwpolyModelFitWindowsProgress(core_x, core_x.size, bins, penalty, order,
                                                  window_lo.size, window_lo, window_hi, lo, hi,
                                                  watch.stage("the core"), ctypes.byref(handle),
                                                  message, _MESSAGE_SIZE)
        watch.check(status)
        _check_status(status, message, "fitting the model")
        return FittedDensity._own(handle.value)

    core = on_windows(np.array([a - 0.05 * r]), np.array([b + 0.05 * r]))
    count = prepared.windows
    if count == "auto":
        count = 1 if len(core.pieces.components[0]) == 1 else default_windows(core_x.size)
    if count > 1:
        window_lo, window_hi = windows_of(core_x, "auto", lo, hi, count)
        core = on_windows(window_lo, window_hi)
    tail_penalty, tail_order, tail_bins = part_settings(tail_x.size, prepared)
    tail_u = np.ascontiguousarray((tail_x - lo) / (hi - lo))
    handle = ctypes.c_void_p()
    message = ctypes.create_string_buffer(_MESSAGE_SIZE)
    status = _c.pwpolyModelFitProgress(tail_u, tail_u.size, tail_bins, tail_penalty, tail_order, 1,
                                       lo, hi, watch.stage("the tails"), ctypes.byref(handle),
                                       message, _MESSAGE_SIZE)
    watch.check(status)
    _check_status(status, message, "fitting the model")
    tails = FittedDensity._own(handle.value)
    parts = (ctypes.c_void_p * 2)(core._handle, tails._handle)
    shares = np.array([core_x.size / n, tail_x.size / n])
    handle = ctypes.c_void_p()
    status = _c.pwpolyModelMix(parts, shares, 2, ctypes.byref(handle), message, _MESSAGE_SIZE)
    _check_status(status, message, "mixing the core and the tails")
    return FittedDensity._own(handle.value), count


def _fitted(prepared):
    """The model of the prepared data, as the Octave function fits it, and
    its number of windows: the plain estimate first, kept when it is one
    piece (no split point to smooth) or when one window is asked for;
    otherwise the mean over windows; then the atoms."""
    if prepared.core is not None:
        return _fit_core_and_tails(prepared)
    if prepared.shifts > 1:
        return _with_atoms(_fit_plain(prepared, prepared.shifts), prepared.atoms), 1
    count = prepared.windows
    if count == "auto" or count == 1:
        plain = _fit_plain(prepared, 1)
        if count == 1 or len(plain.pieces.components[0]) == 1:
            return _with_atoms(plain, prepared.atoms), 1
        count = default_windows(prepared.u.size)
    return _with_atoms(_fit_windows(prepared, count), prepared.atoms), count


def fit(x, support="auto", num_points=512, penalty=None, max_order=None, shifts=1,
        resolution=0, windows="auto", bins=None, atoms="auto", tails="auto", progress=False):
    """Fits the piecewise polynomial density of x and returns it as a
    FittedDensity.

    The arguments are those of density(), with the same mapping of the data
    onto [0, 1], the same defaults, warnings and messages, and the same
    choice of windows: the plain C model fitted to u = (x - lo) / (hi - lo)
    with nBins = bins, shifted by the C model itself, or fitted on windows
    (pwpolyModelFitWindows). Its pdf at density()'s xi has the bits of
    density()'s f wherever density() reads the model; with one window,
    support='unit' and bins = num_points also where it gives the library's
    grid.
    """
    with Watch(progress) as watch:
        prepared = _prepare(x, support, num_points, penalty, max_order, shifts, resolution,
                            windows, bins, atoms, tails, watch)
        prepared.watch = watch
        return _fitted(prepared)[0]
