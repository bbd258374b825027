// The bodies of the Chebyshev evaluators, written once and compiled by each
// kernel level's file for its own instruction set. The points are
// independent, so they are evaluated four at a time, each lane running
// exactly the per-point steps of its recurrence; no working arrays are
// needed. Every build gives the same bits: nothing here is fused.
#ifndef PWPOLY_ESTIMATOR_CHEBYSHEV_BODIES_H
#define PWPOLY_ESTIMATOR_CHEBYSHEV_BODIES_H

#include "common/positions.h"
#include "kernels/vector_lanes.h"

// An unnamed namespace: each file that includes this keeps its own copies
// (why, in kernel_body_helpers.h).
namespace pwpoly::chebyshev {
namespace {

using namespace lanes;

// Where the points come from: the uniform grid, or a node's observations.
struct GridPoints {
    int n;
    double at(int i) const { return gridPoint(i, n); }
    PWPOLY_ALWAYS_INLINE v4d at4(int i) const {
        const v4d index = {double(i), double(i + 1), double(i + 2), double(i + 3)};
        return (index / splat(n)) * splat(2) - splat(1);
    }
};

struct ObservationPoints {
    const double *y;
    double left, right;
    double at(int i) const { return mappedPoint(y[i], left, right); }
    PWPOLY_ALWAYS_INLINE v4d at4(int i) const {
        return ((load(y + i) - splat(left)) / splat(right - left)) * splat(2) - splat(1);
    }
};

struct MappedPositions {
    const double *x;
    double at(int i) const { return x[i]; }
    PWPOLY_ALWAYS_INLINE v4d at4(int i) const { return load(x + i); }
};

PWPOLY_ALWAYS_INLINE double clenshawAt(double x, const double *c, int order) {
    double b = 0, b1 = 0, b2 = 0;
    for (int r = order - 1; r >= 1; --r) {
        b = (x + x) * b1 - b2 + c[r];
        b2 = b1;
        b1 = b;
    }
    return x * b - b2 + c[0];
}

PWPOLY_ALWAYS_INLINE v4d clenshawAt(v4d x, const double *c, int order) {
    v4d b = splat(0), b1 = splat(0), b2 = splat(0);
    const v4d x2 = x + x;
    for (int r = order - 1; r >= 1; --r) {
        b = x2 * b1 - b2 + splat(c[r]);
        b2 = b1;
        b1 = b;
    }
    return x * b - b2 + splat(c[0]);
}

PWPOLY_ALWAYS_INLINE double forwardAt(double x, const double *c, int order) {
    double sum = 0, t = 1, tPrev = 0;
    for (int k = 0; k < order; ++k) {
        sum = t * c[k] + sum;
        const double next = k == 0 ? x : (x + x) * t - tPrev;
        tPrev = t;
        t = next;
    }
    return sum;
}

PWPOLY_ALWAYS_INLINE v4d forwardAt(v4d x, const double *c, int order) {
    v4d sum = splat(0), t = splat(1), tPrev = splat(0);
    const v4d x2 = x + x;
    for (int k = 0; k < order; ++k) {
        sum = t * splat(c[k]) + sum;
        const v4d next = k == 0 ? x : x2 * t - tPrev;
        tPrev = t;
        t = next;
    }
    return sum;
}

// Clenshaw at sixteen points: four independent chains, enough to hide the
// latency of each step's multiply, subtract and add.
template <typename Points>
PWPOLY_ALWAYS_INLINE void clenshawAt16(const Points &points, int i, const double *c, int order,
                                       double *out) {
    const v4d xa = points.at4(i), xb = points.at4(i + 4), xc = points.at4(i + 8),
              xd = points.at4(i + 12);
    const v4d x2a = xa + xa, x2b = xb + xb, x2c = xc + xc, x2d = xd + xd;
    v4d ba = splat(0), b1a = splat(0), b2a = splat(0);
    v4d bb = splat(0), b1b = splat(0), b2b = splat(0);
    v4d bc = splat(0), b1c = splat(0), b2c = splat(0);
    v4d bd = splat(0), b1d = splat(0), b2d = splat(0);
    for (int r = order - 1; r >= 1; --r) {
        const v4d cr = splat(c[r]);
        ba = x2a * b1a - b2a + cr;
        bb = x2b * b1b - b2b + cr;
        bc = x2c * b1c - b2c + cr;
        bd = x2d * b1d - b2d + cr;
        b2a = b1a, b1a = ba, b2b = b1b, b1b = bb;
        b2c = b1c, b1c = bc, b2d = b1d, b1d = bd;
    }
    const v4d c0 = splat(c[0]);
    store(out + i, xa * ba - b2a + c0);
    store(out + i + 4, xb * bb - b2b + c0);
    store(out + i + 8, xc * bc - b2c + c0);
    store(out + i + 12, xd * bd - b2d + c0);
}

// Which NaN a sum or product of two NaNs keeps depends on the operand order
// the compiler picks (x86 keeps the first); the straightforward form of these
// loops, as g++ compiles it, keeps the left operand's as the expressions are
// written. Two different NaNs only meet where a coefficient is NaN (a NaN
// position makes every later value that position's NaN), so those series are
// evaluated with the left operand's NaN chosen explicitly.
PWPOLY_ALWAYS_INLINE double leftNaNSum(double a, double b) { return a != a ? a : a + b; }
PWPOLY_ALWAYS_INLINE double leftNaNProduct(double a, double b) { return a != a ? a : a * b; }

PWPOLY_ALWAYS_INLINE bool anyNaN(const double *c, int order) {
    for (int r = 0; r < order; ++r)
        if (c[r] != c[r]) return true;
    return false;
}

template <typename Points>
PWPOLY_ALWAYS_INLINE void clenshawWithNaNs(const Points &points, int n, const double *c, int order,
                                           double *out) {
    for (int i = 0; i < n; ++i) {
        const double x = points.at(i);
        double b = 0, b1 = 0, b2 = 0;
        for (int r = order - 1; r >= 1; --r) {
            b = leftNaNSum((x + x) * b1 - b2, c[r]);
            b2 = b1;
            b1 = b;
        }
        out[i] = leftNaNSum(x * b - b2, c[0]);
    }
}

template <typename Points>
PWPOLY_ALWAYS_INLINE void forwardWithNaNs(const Points &points, int n, const double *c, int order,
                                          double *out) {
    for (int i = 0; i < n; ++i) {
        const double x = points.at(i);
        double sum = 0, t = 1, tPrev = 0;
        for (int k = 0; k < order; ++k) {
            sum = leftNaNSum(leftNaNProduct(t, c[k]), sum);
            const double next = k == 0 ? x : (x + x) * t - tPrev;
            tPrev = t;
            t = next;
        }
        out[i] = sum;
    }
}

template <typename Points>
PWPOLY_ALWAYS_INLINE void clenshawOver(const Points &points, int n, const double *c, int order,
                                       double *out) {
    if (anyNaN(c, order)) return clenshawWithNaNs(points, n, c, order, out);
    int i = 0;
    for (; i + 16 <= n; i += 16) clenshawAt16(points, i, c, order, out);
    for (; i + 4 <= n; i += 4) store(out + i, clenshawAt(points.at4(i), c, order));
    for (; i < n; ++i) out[i] = clenshawAt(points.at(i), c, order);
}

template <typename Points>
PWPOLY_ALWAYS_INLINE void forwardOver(const Points &points, int n, const double *c, int order,
                                      double *out) {
    if (anyNaN(c, order)) return forwardWithNaNs(points, n, c, order, out);
    int i = 0;
    for (; i + 4 <= n; i += 4) store(out + i, forwardAt(points.at4(i), c, order));
    for (; i < n; ++i) out[i] = forwardAt(points.at(i), c, order);
}

}  // namespace
}  // namespace pwpoly::chebyshev

#endif
