// The grid screening kernel (screenSeriesMinima of level_kernels.h).
//
// Inputs: n points x in [-1, 1] (the screening grid) and the K coefficients
// a of a series; minima[k-1] receives, for k = 1 .. K, the minimum over the
// points of the incremental series P_k(x) = P_(k-1)(x) + a[k-1]*T_(k-1)(x),
// P_0 = 0 (for n = 0, a[0] for every order).
//
// Loose: the series values come from the forward recurrence through
// Ops::mulAdd and Ops::mulSub, so each minimum only estimates the grid
// minimum of the fit's own (Clenshaw) values. screenLikelihoods
// (fit_screening.cpp) uses it only together with seriesError on the grid's
// growth sums (eGrid), which bounds this screening and the exact Clenshaw
// evaluation together.
// (Unnamed namespace: see kernel_body_helpers.h.)
#ifndef PWPOLY_ESTIMATOR_SCREEN_SERIES_MINIMA_BODY_H
#define PWPOLY_ESTIMATOR_SCREEN_SERIES_MINIMA_BODY_H

#include <cmath>
#include <cstddef>

#include "kernels/kernel_body_helpers.h"

namespace pwpoly::kernels {
namespace {

template <class Ops>
PWPOLY_ALWAYS_INLINE void screenSeriesMinimaBody(const double *x, int n, const double *a, int K,
                                                 double *minima) {
    if (K <= 0) return;
    minima[0] = a[0];  // order 1 is the constant a_0
    if (K == 1 || n <= 0) {
        for (int k = 2; k <= K; ++k) minima[k - 1] = a[0];
        return;
    }
    const int groups = (K - 1 + 3) / 4;
    const int vectorEnd = n & ~3;
    // Each point's recurrence state, carried from one block of orders to the
    // next; the lane minima of one block at a time (at the root of a
    // million observations all of them were 40 MB).
    Scratch<double> tPrev(static_cast<size_t>(vectorEnd) + 4),
        tCur(static_cast<size_t>(vectorEnd) + 4), partial(static_cast<size_t>(vectorEnd) + 4);
    for (int j = 0; j < vectorEnd; ++j) {
        tPrev[j] = 1.0;
        tCur[j] = x[j];
        partial[j] = a[0];
    }
    constexpr int blockGroups = 1024;  // 4 096 orders: 128 KB of lane minima
    const int firstBlock = lesser(groups, blockGroups);
    Scratch<double> coef(static_cast<size_t>(firstBlock) * 4);
    Scratch<double> lanes(static_cast<size_t>(firstBlock) * 16);

    for (int g0 = 0; g0 < groups; g0 += blockGroups) {
        const int blockEnd = lesser(groups, g0 + blockGroups);
        for (int i = 0; i < (blockEnd - g0) * 4; ++i) {
            const int k = 2 + g0 * 4 + i;
            coef[i] = k <= K ? a[k - 1] : 0.0;
        }
        for (int i = 0; i < (blockEnd - g0) * 16; ++i) lanes[i] = HUGE_VAL;
        for (int start = 0; start < vectorEnd; start += chunkPoints) {
            const int end = lesser(vectorEnd, start + chunkPoints);
            for (int g = g0; g < blockEnd; ++g) {
                const double *c = &coef[(g - g0) * 4];
                double *laneMinima = &lanes[(g - g0) * 16];
                const v4d c0 = splat(c[0]), c1 = splat(c[1]), c2 = splat(c[2]), c3 = splat(c[3]);
                v4d m0 = load(laneMinima), m1 = load(laneMinima + 4);
                v4d m2 = load(laneMinima + 8), m3 = load(laneMinima + 12);
                // Two vectors of points per pass: independent chains for the pipeline.
                int j = start;
                for (; j + 8 <= end; j += 8) {
                    const v4d xa = load(x + j), xb = load(x + j + 4), x2a = xa + xa, x2b = xb + xb;
                    v4d tpa = load(&tPrev[j]), tca = load(&tCur[j]), pa = load(&partial[j]);
                    v4d tpb = load(&tPrev[j + 4]), tcb = load(&tCur[j + 4]),
                        pb = load(&partial[j + 4]);
                    v4d tn;
                    pa = Ops::mulAdd(c0, tca, pa), pb = Ops::mulAdd(c0, tcb, pb);
                    m0 = minOf(m0, minOf(pa, pb));
                    tn = Ops::mulSub(x2a, tca, tpa), tpa = tca, tca = tn;
                    tn = Ops::mulSub(x2b, tcb, tpb), tpb = tcb, tcb = tn;
                    pa = Ops::mulAdd(c1, tca, pa), pb = Ops::mulAdd(c1, tcb, pb);
                    m1 = minOf(m1, minOf(pa, pb));
                    tn = Ops::mulSub(x2a, tca, tpa), tpa = tca, tca = tn;
                    tn = Ops::mulSub(x2b, tcb, tpb), tpb = tcb, tcb = tn;
                    pa = Ops::mulAdd(c2, tca, pa), pb = Ops::mulAdd(c2, tcb, pb);
                    m2 = minOf(m2, minOf(pa, pb));
                    tn = Ops::mulSub(x2a, tca, tpa), tpa = tca, tca = tn;
                    tn = Ops::mulSub(x2b, tcb, tpb), tpb = tcb, tcb = tn;
                    pa = Ops::mulAdd(c3, tca, pa), pb = Ops::mulAdd(c3, tcb, pb);
                    m3 = minOf(m3, minOf(pa, pb));
                    tn = Ops::mulSub(x2a, tca, tpa), tpa = tca, tca = tn;
                    tn = Ops::mulSub(x2b, tcb, tpb), tpb = tcb, tcb = tn;
                    store(&tPrev[j], tpa), store(&tCur[j], tca), store(&partial[j], pa);
                    store(&tPrev[j + 4], tpb), store(&tCur[j + 4], tcb), store(&partial[j + 4], pb);
                }
                for (; j < end; j += 4) {
                    const v4d xv = load(x + j), x2 = xv + xv;
                    v4d tp = load(&tPrev[j]), tc = load(&tCur[j]), p = load(&partial[j]), tn;
                    p = Ops::mulAdd(c0, tc, p);
                    m0 = minOf(m0, p);
                    tn = Ops::mulSub(x2, tc, tp), tp = tc, tc = tn;
                    p = Ops::mulAdd(c1, tc, p);
                    m1 = minOf(m1, p);
                    tn = Ops::mulSub(x2, tc, tp), tp = tc, tc = tn;
                    p = Ops::mulAdd(c2, tc, p);
                    m2 = minOf(m2, p);
                    tn = Ops::mulSub(x2, tc, tp), tp = tc, tc = tn;
                    p = Ops::mulAdd(c3, tc, p);
                    m3 = minOf(m3, p);
                    tn = Ops::mulSub(x2, tc, tp), tp = tc, tc = tn;
                    store(&tPrev[j], tp), store(&tCur[j], tc), store(&partial[j], p);
                }
                store(laneMinima, m0);
                store(laneMinima + 4, m1);
                store(laneMinima + 8, m2);
                store(laneMinima + 12, m3);
            }
        }
        for (int k = 2 + g0 * 4; k <= K && k < 2 + blockEnd * 4; ++k) {
            const double *l = &lanes[(k - 2 - g0 * 4) * 4];
            minima[k - 1] = lesser(lesser(l[0], l[1]), lesser(l[2], l[3]));
        }
    }
    // Points past the last full vector, one at a time.
    for (int j = vectorEnd; j < n; ++j) {
        double tp = 1.0, tc = x[j], p = a[0];
        for (int k = 2; k <= K; ++k) {
            p = p + a[k - 1] * tc;
            minima[k - 1] = lesser(minima[k - 1], p);
            const double tn = (x[j] + x[j]) * tc - tp;
            tp = tc;
            tc = tn;
        }
    }
}

}  // namespace
}  // namespace pwpoly::kernels

#endif
