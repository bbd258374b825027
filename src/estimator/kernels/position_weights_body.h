// The position weights kernel (positionWeights of level_kernels.h): for each
// of n positions x[j], w[j] = positionWeight(x[j]) of node_points.h, bit for
// bit: 0 where x[j]^2 is 1, else std::pow(1 - x[j]^2, -0.5) with x[j]^2 as
// std::pow(x[j], 2) forms it. Four certificates at a time where the build
// has one (observation_weight_lanes.h) and the level has AVX2; the values it
// does not prove, and every value elsewhere, come from std::pow itself.
// (Unnamed namespace: see kernel_body_helpers.h.)
#ifndef PWPOLY_ESTIMATOR_POSITION_WEIGHTS_BODY_H
#define PWPOLY_ESTIMATOR_POSITION_WEIGHTS_BODY_H

#include <cmath>

#include "kernels/kernel_body_helpers.h"
// The certificate pays with four lanes to a register: at the baseline (two
// SSE2 registers, no 64-bit lane compares) it costs about what pow does.
#if defined(PWPOLY_GLIBC_POW_BOUND) && defined(__AVX2__)
#define PWPOLY_CERTIFIED_WEIGHT_BATCHES 1
#include "kernels/observation_weight_lanes.h"
#else
#define PWPOLY_CERTIFIED_WEIGHT_BATCHES 0
#endif

namespace pwpoly::kernels {
namespace {

// Values per pass: the certificates of a chunk are all made before any
// value falls back to pow, so the fallbacks' branches never hold them up.
constexpr int weightChunk = 256;

PWPOLY_ALWAYS_INLINE void positionWeightsBody(const double *x, int n, double *w) {
    double t[weightChunk];
    for (int start = 0; start < n; start += weightChunk) {
        const int count = n - start < weightChunk ? n - start : weightChunk;
        double *out = w + start;
        // 1 - s is exact near s = 1, so t == 0 exactly where s == 1.
        for (int i = 0; i < count; ++i) t[i] = 1 - std::pow(x[start + i], 2);
#if PWPOLY_CERTIFIED_WEIGHT_BATCHES
        const int blocks = count / 4;
        unsigned char proved[weightChunk / 4];
        for (int b = 0; b < blocks; ++b)
            proved[b] = weights::certifyWeights(t + 4 * b, out + 4 * b);
        for (int b = 0; b < blocks; ++b) {
            if (proved[b] == 15) continue;
            for (int lane = 0; lane < 4; ++lane) {
                const int i = 4 * b + lane;
                if (!(proved[b] >> lane & 1u)) out[i] = t[i] == 0 ? 0.0 : std::pow(t[i], -0.5);
            }
        }
        const int tail = 4 * blocks;
#else
        const int tail = 0;
#endif
        for (int i = tail; i < count; ++i) out[i] = t[i] == 0 ? 0.0 : std::pow(t[i], -0.5);
    }
}

// A node's positions and weights in one pass, a chunk at a time so that the
// weights read positions still in the first-level cache: x[j] =
// mappedPoint(y[j], left, right) of chebyshev.h (each lane rounds its steps
// as the scalar form does) and w[j] = positionWeight(x[j]), j < n. Returns
// whether every x[j] lies in [-1, 1] (a NaN does not).
PWPOLY_ALWAYS_INLINE bool nodePositionsBody(const double *y, int n, double left, double right,
                                            double *x, double *w) {
    const double width = right - left;
    bool inside = true;
    for (int start = 0; start < n; start += weightChunk) {
        const int count = n - start < weightChunk ? n - start : weightChunk;
        int i = 0;
#if PWPOLY_VECTOR_EXTENSION
        const v4d leftV = splat(left), widthV = splat(width), two = splat(2.0), one = splat(1.0);
        v4i allInside = (one == one);
        for (; i + 4 <= count; i += 4) {
            const v4d xv = ((load(y + start + i) - leftV) / widthV) * two - one;
            store(x + start + i, xv);
            allInside = allInside & (xv >= -one) & (xv <= one);
        }
        for (int lane = 0; lane < 4; ++lane) inside = inside && allInside[lane] != 0;
#endif
        for (; i < count; ++i) {
            const double xi = ((y[start + i] - left) / width) * 2 - 1;
            x[start + i] = xi;
            if (!(xi >= -1 && xi <= 1)) inside = false;
        }
        positionWeightsBody(x + start, count, w + start);
    }
    return inside;
}

}  // namespace
}  // namespace pwpoly::kernels

#endif
