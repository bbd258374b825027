#include "chebyshev.h"

#include "vector_lanes.h"

// The points are independent, so they are evaluated four at a time, each
// lane running exactly the per-point steps of its recurrence; no working
// arrays are needed.
namespace pwpoly {
namespace {

using namespace lanes;

// Where the points come from: the uniform grid, or a node's observations.
struct GridPoints {
    int n;
    double at(int i) const { return gridPoint(i, n); }
    v4d at4(int i) const {
        const v4d index = {double(i), double(i + 1), double(i + 2), double(i + 3)};
        return (index / splat(n)) * splat(2) - splat(1);
    }
};

struct ObservationPoints {
    const double *y;
    double left, right;
    double at(int i) const { return mappedPoint(y[i], left, right); }
    v4d at4(int i) const {
        return ((load(y + i) - splat(left)) / splat(right - left)) * splat(2) - splat(1);
    }
};

struct MappedPositions {
    const double *x;
    double at(int i) const { return x[i]; }
    v4d at4(int i) const { return load(x + i); }
};

inline double clenshawAt(double x, const double *c, int order) {
    double b = 0, b1 = 0, b2 = 0;
    for (int r = order - 1; r >= 1; --r) {
        b = (x + x) * b1 - b2 + c[r];
        b2 = b1;
        b1 = b;
    }
    return x * b - b2 + c[0];
}

inline v4d clenshawAt(v4d x, const double *c, int order) {
    v4d b = splat(0), b1 = splat(0), b2 = splat(0);
    const v4d x2 = x + x;
    for (int r = order - 1; r >= 1; --r) {
        b = x2 * b1 - b2 + splat(c[r]);
        b2 = b1;
        b1 = b;
    }
    return x * b - b2 + splat(c[0]);
}

inline double forwardAt(double x, const double *c, int order) {
    double sum = 0, t = 1, tPrev = 0;
    for (int k = 0; k < order; ++k) {
        sum = t * c[k] + sum;
        const double next = k == 0 ? x : (x + x) * t - tPrev;
        tPrev = t;
        t = next;
    }
    return sum;
}

inline v4d forwardAt(v4d x, const double *c, int order) {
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

// Clenshaw at eight points, two independent chains for the pipeline.
inline void clenshawAt8(v4d xa, v4d xb, const double *c, int order, double *out) {
    v4d ba = splat(0), b1a = splat(0), b2a = splat(0);
    v4d bb = splat(0), b1b = splat(0), b2b = splat(0);
    const v4d x2a = xa + xa, x2b = xb + xb;
    for (int r = order - 1; r >= 1; --r) {
        const v4d cr = splat(c[r]);
        ba = x2a * b1a - b2a + cr;
        bb = x2b * b1b - b2b + cr;
        b2a = b1a, b1a = ba;
        b2b = b1b, b1b = bb;
    }
    store(out, xa * ba - b2a + splat(c[0]));
    store(out + 4, xb * bb - b2b + splat(c[0]));
}

template <typename Points>
void clenshawOver(const Points &points, int n, const double *c, int order, double *out) {
    int i = 0;
    for (; i + 8 <= n; i += 8) clenshawAt8(points.at4(i), points.at4(i + 4), c, order, out + i);
    for (; i + 4 <= n; i += 4) store(out + i, clenshawAt(points.at4(i), c, order));
    for (; i < n; ++i) out[i] = clenshawAt(points.at(i), c, order);
}

template <typename Points>
void forwardOver(const Points &points, int n, const double *c, int order, double *out) {
    int i = 0;
    for (; i + 4 <= n; i += 4) store(out + i, forwardAt(points.at4(i), c, order));
    for (; i < n; ++i) out[i] = forwardAt(points.at(i), c, order);
}

PWPOLY_KERNEL
void clenshawOnGrid(int nPoints, const double *c, int order, double *out) {
    clenshawOver(GridPoints{nPoints}, nPoints, c, order, out);
}

PWPOLY_KERNEL
void forwardOnGrid(int nPoints, const double *c, int order, double *out) {
    forwardOver(GridPoints{nPoints}, nPoints, c, order, out);
}

PWPOLY_KERNEL
void clenshawAtObservations(const double *y, int n, double left, double right, const double *c,
                            int order, double *out) {
    clenshawOver(ObservationPoints{y, left, right}, n, c, order, out);
}

PWPOLY_KERNEL
void forwardAtObservations(const double *y, int n, double left, double right, const double *c,
                           int order, double *out) {
    forwardOver(ObservationPoints{y, left, right}, n, c, order, out);
}

PWPOLY_KERNEL
void clenshawAtMapped(const double *x, int n, const double *c, int order, double *out) {
    clenshawOver(MappedPositions{x}, n, c, order, out);
}

}  // namespace

void clenshawAtPositions(const double *x, int n, const double *coefficients, int order,
                         double *out) {
    if (n <= 0) return;
    clenshawAtMapped(x, n, coefficients, order, out);
}

void coeffsToEst2(int nPoints, int offset, const double *coefficients, int order, double *out) {
    if (nPoints <= 0) return;
    clenshawOnGrid(nPoints, coefficients, order, out + offset);
}

void coeffsToEst(int nPoints, int offset, const double *coefficients, int order, double *out) {
    if (nPoints <= 0) return;
    forwardOnGrid(nPoints, coefficients, order, out + offset);
}

void coeffsToEval2(const double *data, const IntervalNode *node, int order, double *out) {
    if (node->nObs <= 0) return;
    clenshawAtObservations(data + node->firstObs, node->nObs, node->leftInterval,
                           node->rightInterval, node->coeffs[order - 1], order, out);
}

void coeffsToEval(const double *data, const IntervalNode *node, int order, double *out) {
    if (node->nObs <= 0) return;
    if (order < 1) {
        // An empty sum; the table has no entry at position order - 1 to look at.
        for (int i = 0; i < node->nObs; ++i) out[i] = 0;
        return;
    }
    forwardAtObservations(data + node->firstObs, node->nObs, node->leftInterval,
                          node->rightInterval, node->coeffs[order - 1], order, out);
}

}  // namespace pwpoly
