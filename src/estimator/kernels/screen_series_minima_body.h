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
    Scratch<double> coef(static_cast<size_t>(groups) * 4 + 1, 0.0);
    for (int k = 2; k <= K; ++k) coef[k - 2] = a[k - 1];
    Scratch<double> lanes(static_cast<size_t>(groups) * 16, HUGE_VAL);
    Scratch<double> tPrev(chunkPoints + 4), tCur(chunkPoints + 4), partial(chunkPoints + 4);

    const int vectorEnd = n & ~3;
    for (int start = 0; start < vectorEnd; start += chunkPoints) {
        const int end = lesser(vectorEnd, start + chunkPoints);
        for (int j = start; j < end; ++j) {
            tPrev[j - start] = 1.0;
            tCur[j - start] = x[j];
            partial[j - start] = a[0];
        }
        for (int g = 0; g < groups; ++g) {
            const double *c = &coef[g * 4];
            const v4d c0 = splat(c[0]), c1 = splat(c[1]), c2 = splat(c[2]), c3 = splat(c[3]);
            v4d m0 = load(&lanes[g * 16]), m1 = load(&lanes[g * 16 + 4]);
            v4d m2 = load(&lanes[g * 16 + 8]), m3 = load(&lanes[g * 16 + 12]);
            // Two vectors of points per pass: independent chains for the pipeline.
            int j = start;
            for (; j + 8 <= end; j += 8) {
                const int i = j - start;
                const v4d xa = load(x + j), xb = load(x + j + 4), x2a = xa + xa, x2b = xb + xb;
                v4d tpa = load(&tPrev[i]), tca = load(&tCur[i]), pa = load(&partial[i]);
                v4d tpb = load(&tPrev[i + 4]), tcb = load(&tCur[i + 4]), pb = load(&partial[i + 4]);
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
                store(&tPrev[i], tpa), store(&tCur[i], tca), store(&partial[i], pa);
                store(&tPrev[i + 4], tpb), store(&tCur[i + 4], tcb), store(&partial[i + 4], pb);
            }
            for (; j < end; j += 4) {
                const int i = j - start;
                const v4d xv = load(x + j), x2 = xv + xv;
                v4d tp = load(&tPrev[i]), tc = load(&tCur[i]), p = load(&partial[i]), tn;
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
                store(&tPrev[i], tp), store(&tCur[i], tc), store(&partial[i], p);
            }
            store(&lanes[g * 16], m0);
            store(&lanes[g * 16 + 4], m1);
            store(&lanes[g * 16 + 8], m2);
            store(&lanes[g * 16 + 12], m3);
        }
    }
    for (int k = 2; k <= K; ++k) {
        const double *l = &lanes[(k - 2) * 4];
        minima[k - 1] = lesser(lesser(l[0], l[1]), lesser(l[2], l[3]));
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
