#include "model_functions.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "atoms.h"
#include "piece_integral.h"

namespace pwpoly {
namespace model {

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// The piece of c that holds v in [0, 1]: left <= v < right, the last piece
// for v = 1.
std::size_t pieceOf(const Component &c, double v) {
    std::size_t lo = 0, hi = c.pieces.size();  // pieces[lo].left <= v
    while (hi - lo > 1) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (c.pieces[mid].left <= v)
            lo = mid;
        else
            hi = mid;
    }
    return lo;
}

// The piece's series at v, as the estimate's output evaluation forms it: the
// forward recurrence at the mapped position. At a position where the
// estimate wrote one of its output points, that point's grid position
// (j / p) * 2 - 1 is used, which the mapped position can miss by a rounding.
double seriesAt(const Component &c, const Piece &p, double v) {
    const double width = p.right - p.left;
    double s = ((v - p.left) / width) * 2 - 1;
    if (p.gridPoints > 0) {
        const double scaled = (v - p.left) / width * p.gridPoints;
        if (scaled >= 0 && scaled < p.gridPoints) {
            const int j = static_cast<int>(scaled + 0.5);
            if (j < p.gridPoints && p.left + static_cast<double>(j) * width / p.gridPoints == v)
                s = (static_cast<double>(j) / p.gridPoints) * 2 - 1;
        }
    }
    const double *a = c.coefficients.data() + p.first;
    double sum = 0, t = 1, tPrev = 0;
    for (int k = 0; k < p.order; ++k) {
        sum = t * a[k] + sum;
        const double next = k == 0 ? s : (s + s) * t - tPrev;
        tPrev = t;
        t = next;
    }
    return c.scale * sum;
}

// Integral of piece i over [va, vb], left <= va <= vb <= right, where
// length is vb - va (the caller may know it more exactly than va and vb).
double inPiece(const Component &c, std::size_t i, double va, double vb, double length) {
    const Piece &p = c.pieces[i];
    if (!(vb > va) || !(length > 0)) return 0.0;
    const double width = p.right - p.left;
    const double sa = ((va - p.left) / width) * 2 - 1;
    const double sb = ((vb - p.left) / width) * 2 - 1;
    const double *e = c.antiderivative.data() + p.first;
    return length * antiderivativeSlope(e, p.order, sa, sb) * c.scale;
}

double inPiece(const Component &c, std::size_t i, double va, double vb) {
    return inPiece(c, i, va, vb, vb - va);
}

// The component's own CDF and survival at v in [0, 1].
double componentCdf(const Component &c, double v) {
    const std::size_t i = pieceOf(c, v);
    return c.before[i] + inPiece(c, i, c.pieces[i].left, v);
}

double componentSurvival(const Component &c, double v) {
    const std::size_t i = pieceOf(c, v);
    return inPiece(c, i, v, c.pieces[i].right) + c.after[i];
}

// Integral of the component over [va, vb], 0 <= va <= vb <= 1.
double componentIntegral(const Component &c, double va, double vb) {
    const std::size_t ia = pieceOf(c, va), ib = pieceOf(c, vb);
    if (ia == ib) return inPiece(c, ia, va, vb);
    double middle = 0;
    if (ib - ia <= 16) {
        for (std::size_t j = ia + 1; j < ib; ++j) middle = middle + c.mass[j];
    } else if (c.before[ib] <= c.after[ia]) {
        middle = c.before[ib] - c.before[ia + 1];
    } else {
        middle = c.after[ia] - c.after[ib - 1];
    }
    return inPiece(c, ia, va, c.pieces[ia].right) + middle + inPiece(c, ib, c.pieces[ib].left, vb);
}

// Component k read at unit position u: its own position u + shift, less 1
// from 1 on.
double rotated(const Component &c, double u) {
    const double v = u + c.shift;
    return c.shift > 0 && v >= 1 ? v - 1 : v;
}

// The mass of the component's rotated density over [0, u] and over [u, 1].
double rotatedCdf(const Component &c, double u) {
    if (c.shift == 0) return componentCdf(c, u);
    const double b = u + c.shift;
    if (b <= 1) return componentIntegral(c, c.shift, b);
    return componentIntegral(c, c.shift, 1.0) + componentIntegral(c, 0.0, b - 1);
}

double rotatedSurvival(const Component &c, double u) {
    if (c.shift == 0) return componentSurvival(c, u);
    const double a = u + c.shift;
    if (a < 1) return componentIntegral(c, a, 1.0) + componentIntegral(c, 0.0, c.shift);
    return componentIntegral(c, a - 1, c.shift);
}

// A windowed component's own position of x, clamped to [0, 1].
double windowPosition(const Component &c, double x) {
    if (x <= c.windowLo) return 0.0;
    if (x >= c.windowHi) return 1.0;
    return (x - c.windowLo) / (c.windowHi - c.windowLo);
}

// The sum over a windowed model's components, in their order, divided by
// their count; for a mixture the sum of each times its share.
template <typename PerComponent>
double meanOfWindows(const Model &m, PerComponent f) {
    if (m.mixture) {
        double sum = f(m.components[0]) * m.components[0].share;
        for (std::size_t k = 1; k < m.components.size(); ++k)
            sum = sum + f(m.components[k]) * m.components[k].share;
        return sum;
    }
    double sum = f(m.components[0]);
    for (std::size_t k = 1; k < m.components.size(); ++k) sum = sum + f(m.components[k]);
    return sum / static_cast<double>(m.components.size());
}

double clampedToSupport(const Model &m, double x) {
    return x < m.info.lo ? m.info.lo : (x > m.info.hi ? m.info.hi : x);
}

double windowedDensity(const Model &m, double x) {
    return meanOfWindows(m, [x](const Component &c) {
        if (!(x >= c.windowLo && x <= c.windowHi)) return 0.0;
        const double v = (x - c.windowLo) / (c.windowHi - c.windowLo);
        return (seriesAt(c, c.pieces[pieceOf(c, v)], v) / (c.windowHi - c.windowLo)) * c.weight;
    });
}

// The mean of the components' weighted masses over [a, b], both inside the
// support, a <= b.
double windowedIntegral(const Model &m, double a, double b) {
    return meanOfWindows(m, [a, b](const Component &c) {
        return componentIntegral(c, windowPosition(c, a), windowPosition(c, b)) * c.weight;
    });
}

double unitPosition(const Model &m, double x) { return (x - m.info.lo) / (m.info.hi - m.info.lo); }

double clampedUnit(const Model &m, double x) {
    if (x <= m.info.lo) return 0.0;
    if (x >= m.info.hi) return 1.0;
    return unitPosition(m, x);
}

template <typename PerComponent>
double meanOfComponents(const Model &m, double u, PerComponent f) {
    double sum = f(m.components[0], u);
    for (std::size_t k = 1; k < m.components.size(); ++k) sum = sum + f(m.components[k], u);
    return sum / static_cast<double>(m.components.size());
}

// Doubles in the order of their values as integers, for a bisection that
// halves the number of doubles left and so ends within 64 steps.
int64_t orderKey(double x) {
    int64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return bits >= 0 ? bits : -(bits & INT64_MAX);
}

double fromOrderKey(int64_t key) {
    const int64_t bits = key >= 0 ? key : ((-key) | INT64_MIN);
    double x;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

// The smallest double x in [a, b] with reached(x), given !reached(a) and
// reached(b), where reached is monotone; otherwise one where it turns true.
template <typename Reached>
double firstReached(double a, double b, Reached reached) {
    int64_t ka = orderKey(a), kb = orderKey(b);
    // The distance in unsigned arithmetic: from -1e300 to 1e300 it passes
    // INT64_MAX.
    while (static_cast<uint64_t>(kb) - static_cast<uint64_t>(ka) > 1) {
        const uint64_t half = (static_cast<uint64_t>(kb) - static_cast<uint64_t>(ka)) / 2;
        const int64_t mid = static_cast<int64_t>(static_cast<uint64_t>(ka) + half);
        if (reached(fromOrderKey(mid)))
            kb = mid;
        else
            ka = mid;
    }
    return fromOrderKey(kb);
}

}  // namespace

double massInside(const Component &c, double lo, double hi) {
    return componentIntegral(c, windowPosition(c, lo), windowPosition(c, hi));
}

namespace {

double seriesDensity(const Model &m, double x) {
    if (x != x) return x;
    if (x < m.info.lo || x > m.info.hi) return 0.0;
    if (m.windowed) return windowedDensity(m, x);
    const double u = unitPosition(m, x);
    const double mean = meanOfComponents(m, u, [](const Component &c, double at) {
        const double v = rotated(c, at);
        return seriesAt(c, c.pieces[pieceOf(c, v)], v);
    });
    return mean / (m.info.hi - m.info.lo);
}

double seriesCdf(const Model &m, double x) {
    if (x != x) return x;
    if (m.windowed) return windowedIntegral(m, m.info.lo, clampedToSupport(m, x));
    return meanOfComponents(m, clampedUnit(m, x), rotatedCdf);
}

double seriesSurvival(const Model &m, double x) {
    if (x != x) return x;
    if (m.windowed) return windowedIntegral(m, clampedToSupport(m, x), m.info.hi);
    if (m.components.size() == 1 && x > m.info.lo && x < m.info.hi) {
        // In the last piece the length to the end is (hi - x) / (hi - lo),
        // exact in its difference near hi: 1 - u would carry u's rounding,
        // a relative error of u / (1 - u), into the tail.
        const Component &c = m.components[0];
        const double u = unitPosition(m, x);
        const std::size_t i = pieceOf(c, u);
        if (i + 1 == c.pieces.size()) {
            const double toEnd = (m.info.hi - x) / (m.info.hi - m.info.lo);
            return inPiece(c, i, u, 1.0, toEnd) + c.after[i];
        }
    }
    return meanOfComponents(m, clampedUnit(m, x), rotatedSurvival);
}

// a <= b, neither NaN.
double seriesIntegral(const Model &m, double a, double b) {
    if (m.windowed) return windowedIntegral(m, clampedToSupport(m, a), clampedToSupport(m, b));
    const double ua = clampedUnit(m, a), ub = clampedUnit(m, b);
    return meanOfComponents(m, ua, [ub](const Component &c, double at) {
        if (c.shift == 0) return componentIntegral(c, at, ub);
        // The rotated range [at, ub] in the component's own positions, cut
        // where it wraps.
        const double va = rotated(c, at), vb = rotated(c, ub);
        if (va <= vb && !(ub - at >= 1)) return componentIntegral(c, va, vb);
        return componentIntegral(c, va, 1.0) + componentIntegral(c, 0.0, vb);
    });
}

}  // namespace

// With atoms the components hold continuousShare of the mass; each atom's
// mass is added where the function's range holds its point. Without atoms
// the components' values are returned as they are, the same bits as ever.
double density(const Model &m, double x) {
    const double f = seriesDensity(m, x);
    return m.atoms.empty() ? f : m.continuousShare * f;
}

double cdf(const Model &m, double x) {
    if (x != x) return x;
    const double f = seriesCdf(m, x);
    return m.atoms.empty() ? f : m.continuousShare * f + atomsUpTo(m, x);
}

double survival(const Model &m, double x) {
    if (x != x) return x;
    const double f = seriesSurvival(m, x);
    return m.atoms.empty() ? f : m.continuousShare * f + atomsAbove(m, x);
}

double integral(const Model &m, double a, double b) {
    if (a != a || b != b) return kNaN;
    if (b < a) return -integral(m, b, a);
    const double f = seriesIntegral(m, a, b);
    return m.atoms.empty() ? f : m.continuousShare * f + atomsInside(m, a, b);
}

// Where in piece i of c the running mass reaches p, in unit positions:
// Newton's steps on the piece's own integral, kept inside a bracket that
// bisection takes over where a step leaves it. Only a starting point: the
// caller settles the last doubles on the model's CDF itself.
double guessInPiece(const Component &c, std::size_t i, double p) {
    const Piece &piece = c.pieces[i];
    const double target = p - c.before[i];
    double lo = piece.left, hi = piece.right;
    double v =
        c.mass[i] > 0 ? piece.left + (piece.right - piece.left) * (target / c.mass[i]) : piece.left;
    if (!(v > lo && v < hi)) v = lo + (hi - lo) / 2;
    for (int step = 0; step < 60; ++step) {
        const double excess = inPiece(c, i, piece.left, v) - target;
        if (excess >= 0)
            hi = v;
        else
            lo = v;
        double next = v - excess / seriesAt(c, piece, v);
        if (!(next > lo && next < hi)) next = lo + (hi - lo) / 2;
        if (next == v || !(hi > lo)) break;
        v = next;
    }
    return v;
}

double quantile(const Model &m, double p) {
    if (!(p >= 0 && p <= 1)) return kNaN;
    const double lo = m.info.lo, hi = m.info.hi;
    auto reached = [&m, p](double x) { return cdf(m, x) >= p; };
    if (reached(lo)) return lo;
    if (!reached(hi)) return hi;
    double a = lo, b = hi;
    if (m.components.size() == 1 && !m.windowed && m.atoms.empty()) {
        // The piece where the running mass reaches p, and a close guess in it.
        const Component &c = m.components[0];
        std::size_t first = 0, last = c.pieces.size() - 1;
        while (first < last) {
            const std::size_t mid = first + (last - first) / 2;
            if (c.before[mid] + c.mass[mid] >= p)
                last = mid;
            else
                first = mid + 1;
        }
        const double width = hi - lo;
        const double pieceLo = lo + width * c.pieces[first].left;
        const double pieceHi = lo + width * c.pieces[first].right;
        if (pieceLo > a && !reached(pieceLo)) a = pieceLo;
        if (pieceHi < b && reached(pieceHi)) b = pieceHi;
        double guess = lo + width * guessInPiece(c, first, p);
        guess = guess < a ? a : (guess > b ? b : guess);
        // Close the bracket around the guess in steps that grow fourfold.
        const bool above = reached(guess);
        const int64_t start = orderKey(guess);
        for (uint64_t step = 1; step < (uint64_t{1} << 62); step *= 4) {
            const int64_t k =
                above ? start - static_cast<int64_t>(step) : start + static_cast<int64_t>(step);
            if (above ? k <= orderKey(a) : k >= orderKey(b)) break;
            const double x = fromOrderKey(k);
            if (reached(x) != above) {
                (above ? a : b) = x;
                break;
            }
            (above ? b : a) = x;
        }
        if (above && guess < b) b = guess;
        if (!above && guess > a) a = guess;
    }
    return firstReached(a, b, reached);
}

double upperQuantile(const Model &m, double q) {
    if (!(q >= 0 && q <= 1)) return kNaN;
    const double lo = m.info.lo, hi = m.info.hi;
    auto reached = [&m, q](double x) { return survival(m, x) <= q; };
    if (reached(lo)) return lo;
    if (!reached(hi)) return hi;
    return firstReached(lo, hi, reached);
}

}  // namespace model
}  // namespace pwpoly
