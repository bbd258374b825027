"""density(): the estimate of raw data in its own units.

Maps the data onto [0, 1] exactly as the Octave function pwPolyDensityFit
does, step for step in the same double arithmetic, so that both give the same
bits for the same data and options.
"""
import math
import sys
import warnings

import numpy as np

from ._convert import as_observations, real_scalar, whole_number
from ._interrupt import Watch
from ._library import INT32_MAX, compute_density

MAX_NUM_POINTS = 2**30
# Windows where the plain estimate has more than one piece, as the Octave
# function's defaultWindows: 48 below 8192 observations, 16 from there. Over
# 50 samples each of smooth densities the largest step at a split point,
# 20-80 % of the peak with one window, stays under 5 % of it in 96 to 100 %
# of them with 48 windows at n = 1000 and with 16 at n = 10 000.
def default_windows(n):
    return 48 if n < 8192 else 16


MAX_WINDOWS = 1024
# The highest order fitted unless told (the Octave function's
# defaultMaxPolyOrder): the library's own default, n, costs minutes where
# orders far above any chosen one stay within reach of the bounds (Cauchy
# data, n = 1e4: 9.8 s for the plain estimate, 0.05 s with 200); the pieces
# of the accuracy table reach order 43, the claw's root at n = 1e6 takes 91.
DEFAULT_MAX_ORDER = 200


class PwPolyDensityWarning(UserWarning):
    """Warnings of density(): dropped NaN values, a rounded num_points, data
    mostly tied."""


def _clean(x, stacklevel):
    """The sorted finite observations and the count of NaN values dropped
    (with a warning that points stacklevel frames up)."""
    values = as_observations(x, "x")
    nans = np.isnan(values)
    n_dropped = int(np.count_nonzero(nans))
    if n_dropped > 0:
        warnings.warn("dropped %d NaN value(s)" % n_dropped, PwPolyDensityWarning,
                      stacklevel=stacklevel)
        values = values[~nans]
    n_infinite = int(np.count_nonzero(np.isinf(values)))
    if n_infinite > 0:
        raise ValueError("x has %d infinite value(s)" % n_infinite)
    if values.size == 0:
        raise ValueError("no observations left after dropping NaN")
    # Stable, as Octave's sort: -0.0 and 0.0 keep their order.
    return np.sort(values, kind="stable"), n_dropped


def _points(num_points):
    """num_points rounded up to a power of two, and whether it was."""
    requested = whole_number(num_points, 1, MAX_NUM_POINTS)
    if requested is None:
        raise ValueError("num_points must be a positive integer, at most %d" % MAX_NUM_POINTS)
    rounded = 1
    while rounded < requested:
        rounded *= 2
    return rounded, rounded != requested


def _penalty(penalty):
    if penalty is None:
        return None
    if isinstance(penalty, str) and penalty.lower() == "cv":
        return "cv"
    value = real_scalar(penalty)
    if value is None or math.isnan(value) or value < 0:
        raise ValueError("penalty must be a real scalar >= 0 or 'cv'")
    return value


def _cross_validated_penalty(u, order, n_bins, watch):
    """penalty='cv': of c * 0.5 ln n, c = 1/16 .. 4 in factors of 2, the first
    with the largest held-out log-likelihood of plain fits over 5 folds (the
    C library's pwpolyModelCrossValidate), and the (penalty, score) table;
    the default below 10 observations. As the Octave function's
    crossValidatedPenalty."""
    n = u.size
    default = math.log(n) * 0.5
    if n < 10:
        return default, ()
    from ._model import cross_validation_scores  # the model module imports this one

    candidates = np.array([1 / 16, 1 / 8, 1 / 4, 1 / 2, 1, 2, 4]) * default
    scores = cross_validation_scores(u, n_bins, order, 5, candidates, watch)
    best = int(np.argmax(scores))
    return float(candidates[best]), tuple(zip(candidates.tolist(), scores.tolist()))


def _max_order(max_order):
    if max_order is None:
        return None
    value = real_scalar(max_order)
    if value == math.inf:
        # No limit, as the Octave function's Inf.
        return INT32_MAX
    order = whole_number(max_order, 1, INT32_MAX)
    if order is None:
        raise ValueError("max_order must be a positive integer or inf")
    return order


def _shifts(shifts, n_points):
    # Whole output cells, S of them distinct; k * c stays far below 2**53.
    max_shifts = max(1, min(1024, n_points // 8))
    count = whole_number(shifts, 1, max_shifts)
    if count is None:
        raise ValueError("shifts must be an integer from 1 to %d" % max_shifts)
    return count


def _support(x, support):
    """[lo, hi] of the sorted finite observations x."""
    a = float(x[0])
    b = float(x[-1])
    if isinstance(support, str):
        kind = support.lower()
        if kind == "auto":
            r = b - a
            if r == 0:
                r = max(1.0, abs(a))
            return a - 0.05 * r, b + 0.05 * r
        if kind == "positive":
            n_below = int(np.count_nonzero(x < 0))
            if n_below > 0:
                raise ValueError("%d observation(s) lie outside the support [0, Inf]" % n_below)
            if b == 0:
                raise ValueError("the support 'positive' needs an observation above 0")
            lo, hi = 0.0, b + 0.05 * b
        elif kind == "unit":
            lo, hi = 0.0, 1.0
        else:
            raise ValueError("support must be 'auto', 'positive', 'unit' or (lo, hi)")
    else:
        try:
            ends = np.asarray(support)
        except Exception:
            ends = None
        if (ends is None or ends.dtype.kind not in "biuf" or ends.size != 2
                or not np.all(np.isfinite(ends)) or not ends.flat[0] < ends.flat[1]):
            raise ValueError("the support must be two finite values lo < hi")
        lo, hi = float(ends.flat[0]), float(ends.flat[1])
    n_outside = int(np.count_nonzero((x < lo) | (x > hi)))
    if n_outside > 0:
        raise ValueError("%d observation(s) lie outside the support [%g, %g]" % (n_outside, lo, hi))
    return lo, hi


def _windows(windows):
    if isinstance(windows, str) and windows.lower() == "auto":
        return "auto"
    count = whole_number(windows, 1, MAX_WINDOWS)
    if count is None:
        raise ValueError("windows must be 'auto' or an integer from 1 to %d" % MAX_WINDOWS)
    return count


def _bins(bins):
    if bins is None:
        return None
    count = whole_number(bins, 1, INT32_MAX)
    if count is None:
        raise ValueError("bins must be a positive integer")
    return count


def windows_of(x, support, lo, hi, count):
    """The windows of a fit on count windows, as the Octave function's
    windowsOf: each holds every observation of the sorted x, and window k
    (t = k / count) starts 0.3 t of the width below the data (or the
    support) and ends 0.3 (1 - t) above; 'positive' keeps 0 as every
    window's lower end and stretches the upper one."""
    t = np.arange(count) / count
    kind = support.lower() if isinstance(support, str) else ""
    if kind == "auto":
        a = float(x[0])
        b = float(x[-1])
        r = b - a
        if r == 0:
            r = max(1.0, abs(a))
        window_lo = a - r * (0.02 + 0.3 * t)
        window_hi = b + r * (0.02 + 0.3 * (1 - t))
    elif kind == "positive":
        b = float(x[-1])
        window_lo = np.zeros(count)
        window_hi = b + b * (0.02 + 0.3 * t)
    else:
        w = hi - lo
        window_lo = lo - w * (0.3 * t)
        window_hi = hi + w * (0.3 * (1 - t))
    with np.errstate(over="ignore", invalid="ignore"):
        finite = np.isfinite(window_lo) & np.isfinite(window_hi) & np.isfinite(window_hi - window_lo)
    if not np.all(finite):
        raise ValueError("the windows around the support [%s, %s] are wider than the largest double"
                         % (_octave_number(lo), _octave_number(hi)))
    return window_lo, window_hi


def _resolution(resolution):
    value = real_scalar(resolution)
    if value is None or not (value >= 0 and value < math.inf):
        raise ValueError("resolution must be a finite real scalar >= 0")
    return value


def _spread_over_cells(x, r, support, lo, hi):
    """The sorted x (inside [lo, hi]) with each run of c equal values v
    replaced by a + (b - a) * ((k + 0.5) / c), k = 0 .. c - 1, over its
    rounding cell [a, b] = [v - r/2, v + r/2] cut to a given support's ends
    ('positive' cuts at 0); the support again for 'auto' and 'positive'. The
    same arithmetic as the Octave function's, element for element."""
    kind = support.lower() if isinstance(support, str) else ""
    cut_lo = -math.inf if kind == "auto" else lo
    cut_hi = math.inf if kind in ("auto", "positive") else hi
    n = x.size
    starts = np.empty(n, dtype=bool)
    starts[0] = True
    starts[1:] = x[1:] != x[:-1]
    run_start = np.flatnonzero(starts)
    run_of = np.cumsum(starts) - 1
    counts = np.diff(np.append(run_start, n)).astype(np.float64)
    k = (np.arange(n) - run_start[run_of]).astype(np.float64)
    a = np.maximum(x - r * 0.5, cut_lo)
    b = np.minimum(x + r * 0.5, cut_hi)
    # Cells of values closer than r overlap: sort again.
    y = np.sort(a + (b - a) * ((k + 0.5) / counts[run_of]), kind="stable")
    if kind in ("auto", "positive"):
        lo, hi = _support(y, support)
    return y, lo, hi


def _atoms_choice(atoms):
    if not isinstance(atoms, str) or atoms.lower() not in ("auto", "none"):
        raise ValueError("atoms must be 'auto' or 'none'")
    return atoms.lower()


def _atoms_at_ends(x, mode, support, lo, hi):
    """The sorted x without the observations exactly at a hard end of a
    given support ('positive' at 0, 'unit' and (lo, hi) at both ends) that
    number at least 3 and at least 1 % of them, and those ends as atoms
    ((at, count / n), ascending): a point mass the series cannot hold. At
    least 2 observations must stay. As the Octave function does it."""
    kind = support.lower() if isinstance(support, str) else ""
    if mode == "none" or kind == "auto":
        return x, ()
    ends = (lo,) if kind == "positive" else (lo, hi)
    n = x.size
    counts = [int(np.count_nonzero(x == end)) for end in ends]
    chosen = [(end, c) for end, c in zip(ends, counts) if c >= 3 and c * 100 >= n]
    if not chosen or n - sum(c for _, c in chosen) < 2:
        return x, ()
    keep = np.ones(n, dtype=bool)
    for end, _ in chosen:
        keep &= x != end
    return x[keep], tuple((float(end), c / n) for end, c in chosen)


def _tails_choice(tails):
    if not isinstance(tails, str) or tails.lower() not in ("auto", "none"):
        raise ValueError("tails must be 'auto' or 'none'")
    return tails.lower()


def heavy_tail_core(x, mode, support, shifts):
    """(a - r/2, b + r/2) for the sorted x where its range is more than 20
    times r = b - a, a and b the observations k+1 and n-k in order
    (k = n // 100), with the 'auto' support and at least 100 observations;
    else None. One tree over such a range cannot resolve the core (heavy
    tails: a split with an empty half never survives). As the Octave
    function's heavyTailCore."""
    if mode != "auto" or shifts > 1 or not (isinstance(support, str) and support.lower() == "auto"):
        return None
    n = x.size
    if n < 100:
        return None
    k = n // 100
    a, b = float(x[k]), float(x[n - k - 1])
    r = b - a
    if r > 0 and float(x[-1]) - float(x[0]) > 20 * r:
        return (a - 0.5 * r, b + 0.5 * r)
    return None


def part_settings(m, prepared):
    """The penalty, highest order and nBins of a part of m observations:
    the given ones, else the defaults for m."""
    penalty = math.log(m) * 0.5 if prepared.given_penalty is None else prepared.given_penalty
    order = min(m, DEFAULT_MAX_ORDER) if prepared.given_order is None else prepared.given_order
    bins = 2 ** math.floor(math.log(m) / math.log(2)) if prepared.given_bins is None \
        else prepared.given_bins
    return penalty, order, bins


def _warn_if_mostly_tied(x, stacklevel):
    # Rounded measurements (ages, scores, counts) put whole runs of
    # observations on one value; the estimate then has a spike at each.
    n = x.size
    same = x[1:] == x[:-1]
    tied = np.zeros(n, dtype=bool)
    tied[1:] |= same
    tied[:-1] |= same
    n_tied = int(np.count_nonzero(tied))
    if n >= 20 and n_tied > n / 2:
        warnings.warn("%d of %d observations share their value with another; if the data are "
                      "rounded to a step r, resolution=r spreads each value over its rounding "
                      "cell" % (n_tied, n), PwPolyDensityWarning, stacklevel=stacklevel)


class _Prepared:
    """The mapped data and the settled options of one estimate."""

    def __init__(self, x, u, n_dropped, support, n_points, penalty, max_order, shifts,
                 resolution, windows, n_bins, atoms=(), n_all=None):
        self.x = x
        self.u = u
        self.n_dropped = n_dropped
        self.support = support
        self.n_points = n_points
        self.penalty = penalty
        self.max_order = max_order
        self.shifts = shifts
        self.resolution = resolution
        self.windows = windows  # 'auto' or a count
        self.n_bins = n_bins
        self.atoms = atoms  # ((at, mass), ...) set apart from the fit
        self.n_all = u.size if n_all is None else n_all
        self.core = None  # (a, b): the core fitted apart from heavy tails
        cells_per_eighth = n_points // 8
        self.shift_cells = tuple((k * cells_per_eighth) // shifts for k in range(shifts))

    def info(self, n_windows, window_bounds):
        return {"support": self.support, "n": int(self.n_all), "n_dropped": self.n_dropped,
                "num_points": self.n_points, "n_bins": self.n_bins, "penalty": self.penalty,
                "max_order": self.max_order, "shifts": self.shifts,
                "shift_cells": self.shift_cells, "windows": n_windows,
                "window_bounds": window_bounds, "resolution": self.resolution,
                "atoms": self.atoms, "core": self.core,
                "cross_validation": getattr(self, "cross_validation", ())}


def _octave_number(value):
    # %g as Octave prints it: Inf, not inf.
    return ("%g" % value).replace("inf", "Inf")


def _prepare(x, support, num_points, penalty, max_order, shifts, resolution=0, windows="auto",
             bins=None, atoms="auto", tails="auto", watch=None):
    """Checks the arguments in the Octave function's order and maps x onto
    [0, 1]. Its warnings point two frames above it: at the caller of the
    public function that calls this one."""
    x, n_dropped = _clean(x, stacklevel=4)
    penalty_value = _penalty(penalty)
    order = _max_order(max_order)
    n_points, rounded = _points(num_points)
    if rounded:
        warnings.warn("num_points rounded up to the power of two %d" % n_points,
                      PwPolyDensityWarning, stacklevel=3)
    n_shifts = _shifts(shifts, n_points)
    n_windows = _windows(windows)
    n_bins = _bins(bins)
    if n_shifts > 1 and n_windows != "auto" and n_windows > 1:
        raise ValueError("shifts and windows cannot both be above 1")
    if n_shifts > 1:
        # Shifts keep their own scheme: the plain fits, wrapped, with
        # nBins = num_points (they move by whole output cells).
        if n_bins is not None and n_bins != n_points:
            raise ValueError("with shifts above 1 the fits take bins = num_points")
        n_windows = 1
        n_bins = n_points
    r = _resolution(resolution)
    atoms_mode = _atoms_choice(atoms)
    tails_mode = _tails_choice(tails)
    lo, hi = _support(x, support)
    n_all = x.size
    if r > 0:
        x, lo, hi = _spread_over_cells(x, r, support, lo, hi)
    x, atom_list = _atoms_at_ends(x, atoms_mode, support, lo, hi)
    if r == 0:
        _warn_if_mostly_tied(x, stacklevel=4)

    width = hi - lo
    if not width < math.inf:
        raise ValueError("the support [%s, %s] is wider than the largest double"
                         % (_octave_number(lo), _octave_number(hi)))
    if width < sys.float_info.min:
        # A subnormal width: 1 / width, the density's scale, overflows.
        raise ValueError("the support [%s, %s] is narrower than the smallest normal double"
                         % (_octave_number(lo), _octave_number(hi)))
    u = (x - lo) / width
    n = u.size
    # The Octave module's own defaults, from the count of observations used.
    cross_validation = ()
    if penalty_value == "cv":
        cv_order = min(n, DEFAULT_MAX_ORDER) if order is None else order
        cv_bins = 2 ** math.floor(math.log(n) / math.log(2)) if n_bins is None else n_bins
        penalty_value, cross_validation = _cross_validated_penalty(u, cv_order, cv_bins, watch)
    given = (penalty_value, order, n_bins)
    if penalty_value is None:
        penalty_value = math.log(n) * 0.5
    if order is None:
        order = min(n, DEFAULT_MAX_ORDER)
    if n_bins is None:
        # The library's own default for n observations.
        n_bins = 2 ** math.floor(math.log(n) / math.log(2))
    prepared = _Prepared(x, u, n_dropped, (lo, hi), n_points, penalty_value, order, n_shifts, r,
                         n_windows, n_bins, atom_list, n_all)
    prepared.support_choice = support  # which rule the windows follow
    prepared.given_penalty, prepared.given_order, prepared.given_bins = given
    prepared.cross_validation = cross_validation
    prepared.core = heavy_tail_core(x, tails_mode, support, n_shifts)
    if prepared.core is not None:
        # The core's settings, as its fit uses them.
        inside = np.count_nonzero((x >= prepared.core[0]) & (x <= prepared.core[1]))
        prepared.penalty, prepared.max_order, prepared.n_bins = part_settings(inside, prepared)
    return prepared


def density(x, support="auto", num_points=512, penalty=None, max_order=None, shifts=1,
            full_output=False, resolution=0, windows="auto", bins=None, atoms="auto",
            tails="auto", progress=False):
    """Piecewise polynomial density estimate of x in the units of x.

    x           the observations: any real numbers in any order (a list, any
                numpy array or view, any real dtype). NaN values are dropped
                with a warning; infinite values are an error.
    support     where the density lives:
                'auto'      the data range widened by 5 % of its width at each
                            end, lo = min - 0.05 * r, hi = max + 0.05 * r with
                            r = max - min (r = max(1, |min|) when all values
                            are equal): every observation lies strictly inside,
                            where it adds weight to the fits;
                'positive'  lo = 0, hi = max + 0.05 * max, for data >= 0 with
                            a hard edge at 0;
                'unit'      lo = 0, hi = 1;
                (lo, hi)    two finite values lo < hi.
                With a given support, an observation outside [lo, hi] is an
                error (the ends themselves are inside).
    num_points  number of output points N, default 512; another value than a
                power of two is rounded up to the next one, with a warning.
                It says where f is given; it does not change the estimate.
    penalty     complexity penalty per polynomial coefficient, >= 0; larger
                gives simpler estimates. Default 0.5 * ln(n) for n
                observations used. 'cv': chosen by 5-fold cross-validation
                among c * 0.5 ln(n), c = 1/16, 1/8, ..., 4 (the held-out
                log-likelihood of plain fits, as the Octave function's
                'Penalty', 'cv'; 35 plain fits more; on the accuracy
                table it chose small penalties and its error was 1.1 to 29
                times the default's, so it is not the default).
    max_order   highest polynomial order of a piece, a positive integer or
                math.inf (no limit). Default min(n, 200) (the library's own
                default, n, can cost minutes on heavy tails).
    shifts      S, default 1: the plain estimate. For S > 1 (at most N / 8 and
                at most 1024), the mean of S estimates whose split points are
                shifted by m_k = (k * N / 8) // S output cells, k = 0 .. S - 1,
                the data wrapping around the ends of the support; each is
                rotated back onto the common grid, without interpolation.
                This smooths the small steps the dyadic split points can put
                into a smooth density, but blurs a hard edge; shifts above 1
                take windows=1 and fit with nBins = N.
    windows     'auto' (default): the plain estimate where it is one piece,
                else the mean of 48 fits on windows (16 from 8192
                observations on); W = 1: the plain
                estimate; W > 1 (at most 1024): the mean of W fits, fit k
                (t = k / W) on a window that holds every observation,
                [a - r (0.02 + 0.3 t), b + r (0.02 + 0.3 (1 - t))] for 'auto'
                (a, b the data's range, r = b - a), [0, b + b (0.02 + 0.3 t)]
                for 'positive' (0 stays the hard edge) and
                [lo - w (0.3 t), hi + w (0.3 (1 - t))] otherwise (w = hi - lo),
                each cut to [lo, hi] and divided by its mass there. The
                windows move the split points without wrapping the data;
                they cost W + 1 fits, and remove most of the steps at split
                points (the Octave function's 'Windows').
    bins        the fits' nBins, which sets the narrowest piece; default the
                library's own, the largest power of two not above n.
    resolution  r, default 0 (off): for data rounded to a step r (ages,
                scores, readings to 0.1), each run of c equal values v is
                replaced by the c evenly spaced values a + (b - a) *
                ((k + 0.5) / c), k = 0 .. c - 1, of its rounding cell
                [a, b] = [v - r/2, v + r/2], cut to a given support's ends
                ('positive' cuts at 0): deterministic, one pass over the
                sorted data. Without it an estimate of rounded data is a comb
                of spikes, one per value; a warning suggests it when more than
                half of the observations (of at least 20) share their value
                with another.
    atoms       'auto' (default) or 'none'. With a given support, the
                observations exactly at a hard end (0 for 'positive', either
                end for 'unit' and (lo, hi)) that number at least 3 and at
                least 1 % of n are a point mass, an atom (zeros of a record
                of amounts, readings clipped at a limit): they leave the fit
                (at least 2 must stay) and the model keeps (at, count / n)
                apart. f is then the density of the rest times the mass it
                holds, 1 - the atoms' masses, so it integrates to that; the
                model's cdf jumps by the mass at the point, and its ppf and
                draws return the point for its share. 'none' fits every
                observation (an atom is then a spike of its mass).
    tails       'auto' (default) or 'none'. With the 'auto' support and at
                least 100 observations, where the range is more than 20
                times r = b - a, a and b the observations k+1 and n-k in
                order (k = n // 100; Cauchy or Pareto data), the core
                [a - r/2, b + r/2] is fitted as raw data with the 'auto'
                support are (plain where that is one piece, else on
                windows), the other observations plainly on [lo, hi], and
                the model is their mixture by share of observations: one
                tree over such a range cannot resolve the core. One fit
                more; info's penalty, max_order, n_bins and windows are the
                core's. 'none': one fit of all the data.

    full_output False (default) returns (f, xi); True returns (f, xi, info).
    progress    True: the share done of a call that runs for more than half
                a second, on standard error (with tqdm where it is
                installed). Ctrl-C stops a running fit within a fraction of
                a second and raises KeyboardInterrupt, with or without it.

    Returns (f, xi), two float64 arrays of N values: f[i] is the density at
    xi[i] = lo + (hi - lo) * (i / N), the left ends of N equal cells of
    [lo, hi]; f integrates to 1 over [lo, hi], less the atoms' mass. f is
    the library's own grid where the fits are plain or shifted with
    nBins = N, else the model's density at xi (fit() gives that model). With full_output, info is a
    dict of what the estimate used, as the Octave function's info struct:
    'support' (lo, hi), 'n' (observations used, its nUsed), 'n_dropped'
    (NaN values dropped), 'num_points' (N), 'n_bins' (the fits' nBins),
    'penalty' and 'max_order' (the values passed to the library: the given
    ones, else 0.5 * ln(n) and min(n, 200); math.inf is passed as
    2147483647),
    'shifts' (S) and 'shift_cells' (the m_k, a tuple), 'windows' (the number
    used) and 'window_bounds' ((lo_k, hi_k) per component), 'resolution'
    (r, 0 when off), 'atoms' ((at, mass) per atom), 'core' ((a, b) of
    the core fitted apart from heavy tails, or None) and 'cross_validation'
    ((penalty, score) per candidate of penalty='cv', else ()).

    The estimate is not clipped at zero: it can dip slightly below it
    between the points where each fit is checked, next to a steep edge
    (clipping would break "integrates to 1").

    Raises ValueError with a message that names the problem; warns with
    PwPolyDensityWarning.
    """
    with Watch(progress) as watch:
        prepared = _prepare(x, support, num_points, penalty, max_order, shifts, resolution,
                            windows, bins, atoms, tails, watch)
        prepared.watch = watch
        return _estimate(prepared, full_output)


def _estimate(prepared, full_output):
    """density()'s values at its grid, from the model or the library's grid."""
    lo, hi = prepared.support
    width = hi - lo
    n_points = prepared.n_points
    xi = lo + width * (np.arange(n_points) / n_points)
    if prepared.shifts > 1 and not prepared.atoms:
        n_windows, bounds = 1, ((lo, hi),) * prepared.shifts
    else:
        from ._model import _fitted  # the model module imports this one

        model, n_windows = _fitted(prepared)
        bounds = model.info["window_bounds"]
        if n_windows > 1 or prepared.n_bins != n_points or prepared.atoms or prepared.core:
            f = model.pdf(xi)
            if full_output:
                return f, xi, prepared.info(n_windows, bounds)
            return f, xi
    # The library's own grid: a plain or shifted estimate with nBins = N.
    acc = compute_density(prepared.u, prepared.n_points, prepared.penalty, prepared.max_order,
                          _watch=prepared.watch)
    u = prepared.u
    for m in prepared.shift_cells[1:]:
        v = u + m / n_points
        wraps = v > 1
        # v - 1 is exact for 1 < v <= 2; the wrapped values are the smallest.
        shifted = np.concatenate((v[wraps] - 1, v[~wraps]))
        out = compute_density(shifted, n_points, prepared.penalty, prepared.max_order,
                              _watch=prepared.watch)
        acc = acc + out[(np.arange(n_points) + m) % n_points]
    f = (acc / prepared.shifts) / width
    if full_output:
        return f, xi, prepared.info(n_windows, bounds)
    return f, xi
