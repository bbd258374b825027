// The observation screening kernel (screenObservations of level_kernels.h).
//
// Inputs: n points x in [-1, 1], the K coefficients a of a series and, per
// order k = 1 .. K, shift[k-1] and floor[k-1], chosen by the caller so that
// every y = max(P_k(x) + shift[k-1], floor[k-1]) lies in [2^-61, 2^2] (P_k
// the incremental series of screen_series_minima_body.h). Adds the sum over
// the points of ln y to logSum[k-1] and, for k <= minimaOrders, lowers
// minY[k-1] to the smallest y; the other minY are left meaning nothing.
//
// Loose: the series values come from the forward recurrence through
// Ops::mulAdd and Ops::mulSub, and the logarithms from products of sixteen
// values at a time (renormalised so that only exponents are carried), so
// the results only estimate the exact likelihood's terms. screenLikelihoods
// (fit_screening.cpp) bounds the difference with its screening error terms:
// eInc in each order's delta for the series values, and slop for the
// rounding of the products and the logarithms' sum.
// (Unnamed namespace: see kernel_body_helpers.h.)
#ifndef PWPOLY_ESTIMATOR_SCREEN_OBSERVATIONS_BODY_H
#define PWPOLY_ESTIMATOR_SCREEN_OBSERVATIONS_BODY_H

#include <cmath>
#include <cstddef>
#include <cstring>

#include "kernels/kernel_body_helpers.h"

namespace pwpoly::kernels {
namespace {

// Moves a positive normal product's binary exponent into `exponents`,
// leaving its mantissa in [1, 2).
PWPOLY_ALWAYS_INLINE v4d renormalise(v4d product, v4i &exponents) {
    v4i bits;
    std::memcpy(&bits, &product, sizeof bits);
    exponents += (bits >> 52) - 1023;
    const v4i mantissaMask = {0x000FFFFFFFFFFFFFLL, 0x000FFFFFFFFFFFFFLL, 0x000FFFFFFFFFFFFFLL,
                              0x000FFFFFFFFFFFFFLL};
    const v4i one = {0x3FF0000000000000LL, 0x3FF0000000000000LL, 0x3FF0000000000000LL,
                     0x3FF0000000000000LL};
    bits = (bits & mantissaMask) | one;
    std::memcpy(&product, &bits, sizeof product);
    return product;
}

// One order's step of the observation screening, on four points.
template <class Ops, bool trackMinimum>
PWPOLY_ALWAYS_INLINE void screenStep(v4d x2, v4d &tPrev, v4d &tCur, v4d &partial, v4d c, v4d shift,
                                     v4d floor, v4d &lowest, v4d &product) {
    partial = Ops::mulAdd(c, tCur, partial);
    const v4d y = maxOf(partial + shift, floor);
    if (trackMinimum) lowest = minOf(lowest, y);
    product = product * y;
    const v4d next = Ops::mulSub(x2, tCur, tPrev);
    tPrev = tCur;
    tCur = next;
}

// One chunk's points x[start .. end) (a whole number of vectors) through the
// four orders whose coefficients, shifts and floors start at c, shift and
// floor. Their running products, exponents and minima (four lanes per order)
// start at products, exponents and minima; the points' recurrence and partial
// sums (indexed from start) at tPrev, tCur and partial. The minima cost one
// more operation per value, so only the orders whose upper bounds are used
// track them.
template <class Ops, bool trackMinimum>
PWPOLY_ALWAYS_INLINE void screenOrderGroup(const double *x, int start, int end, const double *c,
                                           const double *shift, const double *floor,
                                           double *products, long long *exponents, double *minima,
                                           double *tPrev, double *tCur, double *partial) {
    constexpr int renormaliseEvery = 16;  // 16 values in [2^-61, 4] keep the product normal
    v4d p0 = load(products), p1 = load(products + 4);
    v4d p2 = load(products + 8), p3 = load(products + 12);
    v4d m0 = load(minima), m1 = load(minima + 4);
    v4d m2 = load(minima + 8), m3 = load(minima + 12);
    v4i e0, e1, e2, e3;
    std::memcpy(&e0, exponents, sizeof e0);
    std::memcpy(&e1, exponents + 4, sizeof e1);
    std::memcpy(&e2, exponents + 8, sizeof e2);
    std::memcpy(&e3, exponents + 12, sizeof e3);
    const v4d c0 = splat(c[0]), c1 = splat(c[1]), c2 = splat(c[2]), c3 = splat(c[3]);
    const v4d s0 = splat(shift[0]), s1 = splat(shift[1]), s2 = splat(shift[2]),
              s3 = splat(shift[3]);
    const v4d f0 = splat(floor[0]), f1 = splat(floor[1]), f2 = splat(floor[2]),
              f3 = splat(floor[3]);
    for (int block = start; block < end; block += 4 * renormaliseEvery) {
        const int blockEnd = lesser(end, block + 4 * renormaliseEvery);
        int j = block;
        // Two vectors of points per pass (a renormalisation block holds an
        // even number): independent chains for the pipeline.
        for (; j + 8 <= blockEnd; j += 8) {
            const int i = j - start;
            const v4d xa = load(x + j), xb = load(x + j + 4), x2a = xa + xa, x2b = xb + xb;
            v4d tpa = load(&tPrev[i]), tca = load(&tCur[i]), pa = load(&partial[i]);
            v4d tpb = load(&tPrev[i + 4]), tcb = load(&tCur[i + 4]);
            v4d pb = load(&partial[i + 4]);
            screenStep<Ops, trackMinimum>(x2a, tpa, tca, pa, c0, s0, f0, m0, p0);
            screenStep<Ops, trackMinimum>(x2b, tpb, tcb, pb, c0, s0, f0, m0, p0);
            screenStep<Ops, trackMinimum>(x2a, tpa, tca, pa, c1, s1, f1, m1, p1);
            screenStep<Ops, trackMinimum>(x2b, tpb, tcb, pb, c1, s1, f1, m1, p1);
            screenStep<Ops, trackMinimum>(x2a, tpa, tca, pa, c2, s2, f2, m2, p2);
            screenStep<Ops, trackMinimum>(x2b, tpb, tcb, pb, c2, s2, f2, m2, p2);
            screenStep<Ops, trackMinimum>(x2a, tpa, tca, pa, c3, s3, f3, m3, p3);
            screenStep<Ops, trackMinimum>(x2b, tpb, tcb, pb, c3, s3, f3, m3, p3);
            store(&tPrev[i], tpa), store(&tCur[i], tca), store(&partial[i], pa);
            store(&tPrev[i + 4], tpb), store(&tCur[i + 4], tcb), store(&partial[i + 4], pb);
        }
        for (; j < blockEnd; j += 4) {
            const v4d xv = load(x + j), x2 = xv + xv;
            v4d tp = load(&tPrev[j - start]), tc = load(&tCur[j - start]);
            v4d p = load(&partial[j - start]);
            screenStep<Ops, trackMinimum>(x2, tp, tc, p, c0, s0, f0, m0, p0);
            screenStep<Ops, trackMinimum>(x2, tp, tc, p, c1, s1, f1, m1, p1);
            screenStep<Ops, trackMinimum>(x2, tp, tc, p, c2, s2, f2, m2, p2);
            screenStep<Ops, trackMinimum>(x2, tp, tc, p, c3, s3, f3, m3, p3);
            store(&tPrev[j - start], tp);
            store(&tCur[j - start], tc);
            store(&partial[j - start], p);
        }
        p0 = renormalise(p0, e0);
        p1 = renormalise(p1, e1);
        p2 = renormalise(p2, e2);
        p3 = renormalise(p3, e3);
    }
    store(products, p0);
    store(products + 4, p1);
    store(products + 8, p2);
    store(products + 12, p3);
    store(minima, m0);
    store(minima + 4, m1);
    store(minima + 8, m2);
    store(minima + 12, m3);
    std::memcpy(exponents, &e0, sizeof e0);
    std::memcpy(exponents + 4, &e1, sizeof e1);
    std::memcpy(exponents + 8, &e2, sizeof e2);
    std::memcpy(exponents + 12, &e3, sizeof e3);
}

template <class Ops>
PWPOLY_ALWAYS_INLINE void screenObservationsBody(const double *x, int n, const double *a,
                                                 const double *shift, const double *floor, int K,
                                                 int minimaOrders, double *logSum, double *minY) {
    if (K <= 0 || n <= 0) return;
    const int groups = (K + 3) / 4;
    const size_t padded = static_cast<size_t>(groups) * 4;
    // Per order: the series coefficient it adds and its three constants, padded
    // with harmless values for the orders past K in the last group.
    Scratch<double> c(padded, 0.0), sh(padded, 1.0), fl(padded, 1.0);
    for (int k = 1; k <= K; ++k) {
        c[k - 1] = a[k - 1];
        sh[k - 1] = shift[k - 1];
        fl[k - 1] = floor[k - 1];
    }
    Scratch<double> products(padded * 4, 1.0), minima(padded * 4, HUGE_VAL);
    Scratch<long long> exponents(padded * 4, 0);
    Scratch<double> tPrev(chunkPoints), tCur(chunkPoints), partial(chunkPoints);

    const int vectorEnd = n & ~3;
    for (int start = 0; start < vectorEnd; start += chunkPoints) {
        const int end = lesser(vectorEnd, start + chunkPoints);
        for (int j = start; j < end; ++j) {
            tPrev[j - start] = x[j];  // so that the first step gives T_1 = 2x - x = x exactly
            tCur[j - start] = 1.0;
            partial[j - start] = 0.0;
        }
        for (int g = 0; g < groups; ++g) {
            const size_t k0 = static_cast<size_t>(g) * 4;  // orders k0 + 1 .. k0 + 4
            if (static_cast<int>(k0) < minimaOrders)
                screenOrderGroup<Ops, true>(x, start, end, &c[k0], &sh[k0], &fl[k0],
                                            &products[k0 * 4], &exponents[k0 * 4], &minima[k0 * 4],
                                            tPrev.data(), tCur.data(), partial.data());
            else
                screenOrderGroup<Ops, false>(x, start, end, &c[k0], &sh[k0], &fl[k0],
                                             &products[k0 * 4], &exponents[k0 * 4], &minima[k0 * 4],
                                             tPrev.data(), tCur.data(), partial.data());
        }
    }
    const double ln2 = std::log(2.0);
    for (int k = 1; k <= K; ++k) {
        double sum = 0;
        double lowest = minY[k - 1];
        for (int lane = 0; lane < 4; ++lane) {
            const size_t i = static_cast<size_t>(k - 1) * 4 + lane;
            sum += std::log(products[i]) + static_cast<double>(exponents[i]) * ln2;
            lowest = lesser(lowest, minima[i]);
        }
        logSum[k - 1] += sum;
        minY[k - 1] = lowest;
    }
    // Points past the last full vector, one at a time.
    for (int j = vectorEnd; j < n; ++j) {
        double tp = x[j], tc = 1.0, p = 0.0;
        for (int k = 1; k <= K; ++k) {
            p = p + a[k - 1] * tc;
            const double y = greater(p + shift[k - 1], floor[k - 1]);
            logSum[k - 1] += std::log(y);
            if (k <= minimaOrders) minY[k - 1] = lesser(minY[k - 1], y);
            const double tn = (x[j] + x[j]) * tc - tp;
            tp = tc;
            tc = tn;
        }
    }
}

}  // namespace
}  // namespace pwpoly::kernels

#endif
