// The block sums kernel (blockUnitSums of level_kernels.h).
//
// Inputs: positions x, B blocks of consecutive observations (block b holds
// x[start[b]] .. x[start[b + 1] - 1], start ascending) and the number K of
// orders; sums receives sums[m * B + b] = sum over block b of T_m(x_j),
// m < K, each block's terms added in lanes and in any order.
//
// Loose: the Chebyshev values come from the forward recurrence through
// Ops::mulSub, and the terms are added in another order than any exact sum.
// For x in [-1, 1] each sum lies within the recurrence's error
// (chebyshevRecurrenceError) per term plus the summation bound of the loose
// projection sums (looseProjectionSumError) of the exact real sum; the block
// bound (block_bound.cpp) takes both. (Unnamed namespace: see
// kernel_body_helpers.h.)
#ifndef PWPOLY_ESTIMATOR_BLOCK_SUMS_BODY_H
#define PWPOLY_ESTIMATOR_BLOCK_SUMS_BODY_H

#include <cstddef>

#include "kernel_body_helpers.h"

namespace pwpoly::kernels {
namespace {

// One order on a vector of points: the next Chebyshev values, added to the
// order's lane sums.
template <class Ops>
PWPOLY_ALWAYS_INLINE void addUnitOrder(v4d x2, v4d &prev, v4d &cur, v4d &sum) {
    const v4d t = Ops::mulSub(x2, cur, prev);
    sum = sum + t;
    prev = cur, cur = t;
}

// The same on four vectors at once (a to d), their values added pairwise
// first so that the running sum waits on one addition per order.
template <class Ops>
PWPOLY_ALWAYS_INLINE void addUnitOrderOnFour(v4d x2a, v4d x2b, v4d x2c, v4d x2d, v4d &pa, v4d &pb,
                                             v4d &pc, v4d &pd, v4d &ca, v4d &cb, v4d &cc, v4d &cd,
                                             v4d &sum) {
    const v4d ta = Ops::mulSub(x2a, ca, pa), tb = Ops::mulSub(x2b, cb, pb);
    const v4d tc = Ops::mulSub(x2c, cc, pc), td = Ops::mulSub(x2d, cd, pd);
    sum = sum + ((ta + tb) + (tc + td));
    pa = ca, pb = cb, pc = cc, pd = cd;
    ca = ta, cb = tb, cc = tc, cd = td;
}

template <class Ops>
PWPOLY_ALWAYS_INLINE void blockUnitSumsBody(const double *x, const int *start, int B, int K,
                                            double *sums) {
    if (K <= 0 || B <= 0) return;
    for (size_t i = 0; i < static_cast<size_t>(K) * B; ++i) sums[i] = 0.0;
    // Four orders per pass over a piece of a block, on four vectors of points
    // at a time: the recurrence's latency, one multiply-add per order, is
    // what limits a pass, so it runs four independent chains. Four running
    // sums of four lanes each, and the recurrence carried per point between
    // passes.
    constexpr int group = 4;
    Scratch<double> tPrev(chunkPoints), tCur(chunkPoints);
    for (int b = 0; b < B; ++b) {
        for (int from = start[b]; from < start[b + 1]; from += chunkPoints) {
            const int to = lesser(start[b + 1], from + chunkPoints);
            const int vEnd = from + ((to - from) & ~3);
            double s1 = 0;
            for (int j = from; j < to; ++j) {
                s1 = s1 + x[j];
                tPrev[j - from] = 1.0;
                tCur[j - from] = x[j];
            }
            sums[b] = sums[b] + double(to - from);
            if (K >= 2) sums[static_cast<size_t>(B) + b] = sums[static_cast<size_t>(B) + b] + s1;
            for (int m = 2; m < K; m += group) {
                const v4d zero = splat(0.0);
                v4d s0v = zero, s1v = zero, s2v = zero, s3v = zero;
                int j = from;
                for (; j + 16 <= vEnd; j += 16) {
                    const int i = j - from;
                    const v4d xa = load(x + j), xb = load(x + j + 4), xc = load(x + j + 8),
                              xd = load(x + j + 12);
                    const v4d x2a = xa + xa, x2b = xb + xb, x2c = xc + xc, x2d = xd + xd;
                    v4d pa = load(&tPrev[i]), pb = load(&tPrev[i + 4]), pc = load(&tPrev[i + 8]),
                        pd = load(&tPrev[i + 12]);
                    v4d ca = load(&tCur[i]), cb = load(&tCur[i + 4]), cc = load(&tCur[i + 8]),
                        cd = load(&tCur[i + 12]);
                    addUnitOrderOnFour<Ops>(x2a, x2b, x2c, x2d, pa, pb, pc, pd, ca, cb, cc, cd,
                                            s0v);
                    addUnitOrderOnFour<Ops>(x2a, x2b, x2c, x2d, pa, pb, pc, pd, ca, cb, cc, cd,
                                            s1v);
                    addUnitOrderOnFour<Ops>(x2a, x2b, x2c, x2d, pa, pb, pc, pd, ca, cb, cc, cd,
                                            s2v);
                    addUnitOrderOnFour<Ops>(x2a, x2b, x2c, x2d, pa, pb, pc, pd, ca, cb, cc, cd,
                                            s3v);
                    store(&tPrev[i], pa), store(&tPrev[i + 4], pb), store(&tPrev[i + 8], pc);
                    store(&tPrev[i + 12], pd);
                    store(&tCur[i], ca), store(&tCur[i + 4], cb), store(&tCur[i + 8], cc);
                    store(&tCur[i + 12], cd);
                }
                for (; j < vEnd; j += 4) {
                    const int i = j - from;
                    const v4d xv = load(x + j), x2 = xv + xv;
                    v4d p = load(&tPrev[i]), c = load(&tCur[i]);
                    addUnitOrder<Ops>(x2, p, c, s0v);
                    addUnitOrder<Ops>(x2, p, c, s1v);
                    addUnitOrder<Ops>(x2, p, c, s2v);
                    addUnitOrder<Ops>(x2, p, c, s3v);
                    store(&tPrev[i], p), store(&tCur[i], c);
                }
                double lanes[group][4];
                store(lanes[0], s0v), store(lanes[1], s1v), store(lanes[2], s2v);
                store(lanes[3], s3v);
                // The last few points, one at a time.
                for (j = vEnd; j < to; ++j) {
                    const double x2 = x[j] + x[j];
                    double a = tPrev[j - from], c = tCur[j - from];
                    for (int o = 0; o < group; ++o) {
                        const double t = x2 * c - a;
                        lanes[o][0] = lanes[o][0] + t;
                        a = c;
                        c = t;
                    }
                    tPrev[j - from] = a;
                    tCur[j - from] = c;
                }
                // (Orders past K were carried along and are dropped here.)
                for (int o = 0; o < group && m + o < K; ++o) {
                    double &sum = sums[static_cast<size_t>(m + o) * B + b];
                    sum = sum + ((lanes[o][0] + lanes[o][1]) + (lanes[o][2] + lanes[o][3]));
                }
            }
        }
    }
}

}  // namespace
}  // namespace pwpoly::kernels

#endif
