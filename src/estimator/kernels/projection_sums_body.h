// The projection sums kernel (projectionSums of level_kernels.h).
//
// Inputs: n positions x and weights w (w[j] = 0 leaves observation j out),
// the number K of orders to sum and exactOrders, how many leading orders must
// be exact; sums receives the K sums sum_j w[j] * T_m(x[j]), m = 0 .. K-1.
//
// Exact part: orders 0 and 1, and the orders below exactOrders rounded up to
// whole groups of sixteen (the last one eight where that covers the request),
// must give the same bits as the one-order-at-a-time
// sums of fit_kernels.h (each term and each addition rounded in observation
// order), which is the straightforward form in tests/oracle; the return value
// says how many leading orders are exact.
//
// Loose part: the orders past those, for w >= 0 and x in [-1, 1], must lie
// within looseProjectionSumError (fit_kernels.cpp) of the exact sums; their
// terms are added in another order and through Ops::mulAdd.
//
// The Chebyshev values are the plain recurrence of the exact sums in every
// group, so that the loose sums differ from the exact ones only in how their
// terms are rounded and added. (Unnamed namespace: see kernel_body_helpers.h.)
#ifndef PWPOLY_ESTIMATOR_PROJECTION_SUMS_BODY_H
#define PWPOLY_ESTIMATOR_PROJECTION_SUMS_BODY_H

#include <cstddef>

#include "kernels/kernel_body_helpers.h"

namespace pwpoly::kernels {
namespace {

#if PWPOLY_VECTOR_EXTENSION
// Lanes i, j, k, l of the eight lanes of a then b.
template <int i, int j, int k, int l>
PWPOLY_ALWAYS_INLINE v4d lanesOf(v4d a, v4d b) {
#if defined(__clang__)
    return __builtin_shufflevector(a, b, i, j, k, l);
#else
    return __builtin_shuffle(a, b, v4i{i, j, k, l});
#endif
}
#endif

// Adds the columns of the 4x4 block (p0 .. p3, one order per vector, one
// observation per lane) to sums (one order per lane), observation by
// observation in ascending order.
PWPOLY_ALWAYS_INLINE v4d addColumns(v4d sums, v4d p0, v4d p1, v4d p2, v4d p3) {
#if !PWPOLY_VECTOR_EXTENSION
    for (int column = 0; column < 4; ++column) sums = sums + laneOfEach(column, p0, p1, p2, p3);
    return sums;
#else
    const v4d t0 = lanesOf<0, 4, 2, 6>(p0, p1), t1 = lanesOf<1, 5, 3, 7>(p0, p1);
    const v4d t2 = lanesOf<0, 4, 2, 6>(p2, p3), t3 = lanesOf<1, 5, 3, 7>(p2, p3);
    sums = sums + lanesOf<0, 1, 4, 5>(t0, t2);
    sums = sums + lanesOf<0, 1, 4, 5>(t1, t3);
    sums = sums + lanesOf<2, 3, 6, 7>(t0, t2);
    sums = sums + lanesOf<2, 3, 6, 7>(t1, t3);
    return sums;
#endif
}

// Four exact orders on four points: the recurrence carried on from the two
// previous values (prev, cur), which become the last two of the four, and the
// weighted values added to sums (one order per lane).
PWPOLY_ALWAYS_INLINE void addFourExactOrders(v4d x2, v4d w, v4d &prev, v4d &cur, v4d &sums) {
    const v4d t0 = x2 * cur - prev, t1 = x2 * t0 - cur, t2 = x2 * t1 - t0, t3 = x2 * t2 - t1;
    sums = addColumns(sums, w * t0, w * t1, w * t2, w * t3);
    prev = t2;
    cur = t3;
}

// One loose order on two vectors of points (a and b): the next Chebyshev
// values, whose weighted values are added to the order's lane sums.
template <class Ops>
PWPOLY_ALWAYS_INLINE void addLooseOrder(v4d x2a, v4d x2b, v4d wa, v4d wb, v4d &prevA, v4d &curA,
                                        v4d &prevB, v4d &curB, v4d &sum) {
    const v4d ta = x2a * curA - prevA, tb = x2b * curB - prevB;
    sum = Ops::mulAdd(wa, ta, sum);
    sum = Ops::mulAdd(wb, tb, sum);
    prevA = curA, curA = ta, prevB = curB, curB = tb;
}

// The same for two weights, a and b for each (w and v); unit second
// weights are plain additions, which leave the multiply units to the rest.
template <class Ops, bool unitSecond>
PWPOLY_ALWAYS_INLINE void addLooseOrder(v4d x2a, v4d x2b, v4d wa, v4d wb, v4d va, v4d vb,
                                        v4d &prevA, v4d &curA, v4d &prevB, v4d &curB, v4d &sum,
                                        v4d &secondSum) {
    const v4d ta = x2a * curA - prevA, tb = x2b * curB - prevB;
    sum = Ops::mulAdd(wa, ta, sum);
    sum = Ops::mulAdd(wb, tb, sum);
    if (unitSecond) {
        secondSum = secondSum + ta;
        secondSum = secondSum + tb;
    } else {
        secondSum = Ops::mulAdd(va, ta, secondSum);
        secondSum = Ops::mulAdd(vb, tb, secondSum);
    }
    prevA = curA, curA = ta, prevB = curB, curB = tb;
}

// Orders 0 and 1 exactly (K >= 1): T_0 = 1 and T_1 = x as they stand, each
// term added in observation order.
PWPOLY_ALWAYS_INLINE void firstTwoSums(const double *x, const double *w, int n, int K,
                                       double *sums) {
    double s0 = 0, s1 = 0;
    for (int j = 0; j < n; ++j) {
        s0 = s0 + w[j] * 1.0;
        s1 = s1 + w[j] * x[j];
    }
    sums[0] = s0;
    if (K >= 2) sums[1] = s1;
}

template <class Ops>
PWPOLY_ALWAYS_INLINE int projectionSumsBody(const double *x, const double *w, int n,
                                            int exactOrders, int K, double *sums) {
    if (K <= 0) return 0;
    firstTwoSums(x, w, n, K, sums);
    if (K <= 2) return K;

    // Exact orders in groups of sixteen (four running sums of four lanes,
    // enough independent additions to hide their latency); the others in
    // groups of eight, each lane summing its own observations. The recurrence
    // is carried per observation through both.
    constexpr int exactGroup = 16, looseGroup = 8;
    // A request that ends within eight orders of a group's start takes a half
    // group there (two running sums instead of four).
    const auto exactGroupAt = [exactOrders](int from) {
        return exactOrders - from <= exactGroup / 2 ? exactGroup / 2 : exactGroup;
    };
    const int vectorEnd = n & ~3;
    Scratch<double> acc(static_cast<size_t>(K) + exactGroup, 0.0);
    Scratch<double> laneSums((static_cast<size_t>(K) + looseGroup) * 4, 0.0);
    Scratch<double> tPrev(chunkPoints), tCur(chunkPoints);
    for (int start = 0; start < n; start += chunkPoints) {
        const int end = lesser(n, start + chunkPoints);
        const int vEnd = lesser(end, vectorEnd);
        for (int j = start; j < end; ++j) {
            tPrev[j - start] = 1.0;
            tCur[j - start] = x[j];
        }
        int m = 2;
        for (; m < K && m < exactOrders; m += exactGroupAt(m)) {
            const int group = exactGroupAt(m);
            v4d sumA = load(&acc[m]), sumB = load(&acc[m + 4]);
            if (group == exactGroup) {
                v4d sumC = load(&acc[m + 8]), sumD = load(&acc[m + 12]);
                for (int j = start; j < vEnd; j += 4) {
                    const v4d xv = load(x + j), x2 = xv + xv, wv = load(w + j);
                    v4d a = load(&tPrev[j - start]), b = load(&tCur[j - start]);
                    addFourExactOrders(x2, wv, a, b, sumA);
                    addFourExactOrders(x2, wv, a, b, sumB);
                    addFourExactOrders(x2, wv, a, b, sumC);
                    addFourExactOrders(x2, wv, a, b, sumD);
                    store(&tPrev[j - start], a);
                    store(&tCur[j - start], b);
                }
                store(&acc[m + 8], sumC);
                store(&acc[m + 12], sumD);
            } else {
                for (int j = start; j < vEnd; j += 4) {
                    const v4d xv = load(x + j), x2 = xv + xv, wv = load(w + j);
                    v4d a = load(&tPrev[j - start]), b = load(&tCur[j - start]);
                    addFourExactOrders(x2, wv, a, b, sumA);
                    addFourExactOrders(x2, wv, a, b, sumB);
                    store(&tPrev[j - start], a);
                    store(&tCur[j - start], b);
                }
            }
            store(&acc[m], sumA);
            store(&acc[m + 4], sumB);
            // The last few observations, one at a time, in the same order.
            for (int j = vEnd; j < end; ++j) {
                const double x2 = x[j] + x[j];
                double a = tPrev[j - start], b = tCur[j - start];
                for (int o = 0; o < group; ++o) {
                    const double t = x2 * b - a;
                    acc[m + o] = acc[m + o] + w[j] * t;
                    a = b;
                    b = t;
                }
                tPrev[j - start] = a;
                tCur[j - start] = b;
            }
        }
        for (; m < K; m += looseGroup) {
            double *lanes = &laneSums[static_cast<size_t>(m) * 4];
            v4d s0v = load(lanes), s1v = load(lanes + 4), s2v = load(lanes + 8),
                s3v = load(lanes + 12), s4v = load(lanes + 16), s5v = load(lanes + 20),
                s6v = load(lanes + 24), s7v = load(lanes + 28);
            // Two vectors of points per pass: independent recurrences for the pipeline.
            int j = start;
            for (; j + 8 <= vEnd; j += 8) {
                const int i = j - start;
                const v4d xa = load(x + j), xb = load(x + j + 4), x2a = xa + xa, x2b = xb + xb;
                const v4d wa = load(w + j), wb = load(w + j + 4);
                v4d pa = load(&tPrev[i]), ca = load(&tCur[i]), pb = load(&tPrev[i + 4]),
                    cb = load(&tCur[i + 4]);
                addLooseOrder<Ops>(x2a, x2b, wa, wb, pa, ca, pb, cb, s0v);
                addLooseOrder<Ops>(x2a, x2b, wa, wb, pa, ca, pb, cb, s1v);
                addLooseOrder<Ops>(x2a, x2b, wa, wb, pa, ca, pb, cb, s2v);
                addLooseOrder<Ops>(x2a, x2b, wa, wb, pa, ca, pb, cb, s3v);
                addLooseOrder<Ops>(x2a, x2b, wa, wb, pa, ca, pb, cb, s4v);
                addLooseOrder<Ops>(x2a, x2b, wa, wb, pa, ca, pb, cb, s5v);
                addLooseOrder<Ops>(x2a, x2b, wa, wb, pa, ca, pb, cb, s6v);
                addLooseOrder<Ops>(x2a, x2b, wa, wb, pa, ca, pb, cb, s7v);
                store(&tPrev[i], pa), store(&tCur[i], ca);
                store(&tPrev[i + 4], pb), store(&tCur[i + 4], cb);
            }
            for (; j < vEnd; j += 4) {
                const v4d xv = load(x + j), x2 = xv + xv, wv = load(w + j);
                v4d a = load(&tPrev[j - start]), b = load(&tCur[j - start]);
                const v4d t0 = x2 * b - a, t1 = x2 * t0 - b, t2 = x2 * t1 - t0, t3 = x2 * t2 - t1;
                const v4d t4 = x2 * t3 - t2, t5 = x2 * t4 - t3, t6 = x2 * t5 - t4,
                          t7 = x2 * t6 - t5;
                s0v = Ops::mulAdd(wv, t0, s0v), s1v = Ops::mulAdd(wv, t1, s1v);
                s2v = Ops::mulAdd(wv, t2, s2v), s3v = Ops::mulAdd(wv, t3, s3v);
                s4v = Ops::mulAdd(wv, t4, s4v), s5v = Ops::mulAdd(wv, t5, s5v);
                s6v = Ops::mulAdd(wv, t6, s6v), s7v = Ops::mulAdd(wv, t7, s7v);
                store(&tPrev[j - start], t6);
                store(&tCur[j - start], t7);
            }
            store(lanes, s0v), store(lanes + 4, s1v), store(lanes + 8, s2v);
            store(lanes + 12, s3v), store(lanes + 16, s4v), store(lanes + 20, s5v);
            store(lanes + 24, s6v), store(lanes + 28, s7v);
            for (int j = vEnd; j < end; ++j) {
                const double x2 = x[j] + x[j];
                double a = tPrev[j - start], b = tCur[j - start];
                for (int o = 0; o < looseGroup; ++o) {
                    const double t = x2 * b - a;
                    lanes[o * 4] = lanes[o * 4] + w[j] * t;
                    a = b;
                    b = t;
                }
                tPrev[j - start] = a;
                tCur[j - start] = b;
            }
        }
    }
    int m = 2;
    for (; m < K && m < exactOrders; m += exactGroupAt(m))
        for (int o = m; o < lesser(K, m + exactGroupAt(m)); ++o) sums[o] = acc[o];
    const int exactCount = lesser(K, m);
    for (m = exactCount; m < K; ++m) {
        const double *lanes = &laneSums[static_cast<size_t>(m) * 4];
        sums[m] = (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
    }
    return exactCount;
}

// Four loose orders on the vectors of points from .. vEnd (a whole number
// of vectors) of a chunk whose recurrence is carried at tPrev and tCur
// (indexed from chunkStart): the first weights' lane sums s0 .. s3 and the
// second weights' r0 .. r3 (unit second weights: plain additions).
template <class Ops, bool unitSecond>
PWPOLY_ALWAYS_INLINE void looseOrdersOnVectors(const double *x, const double *w, const double *v,
                                               int from, int vEnd, int chunkStart, double *tPrev,
                                               double *tCur, v4d &s0v, v4d &s1v, v4d &s2v, v4d &s3v,
                                               v4d &r0v, v4d &r1v, v4d &r2v, v4d &r3v) {
    const v4d one = splat(1.0);
    int j = from;
    // Two vectors of points per pass: independent recurrences for the pipeline.
    for (; j + 8 <= vEnd; j += 8) {
        const int i = j - chunkStart;
        const v4d xa = load(x + j), xb = load(x + j + 4), x2a = xa + xa, x2b = xb + xb;
        const v4d wa = load(w + j), wb = load(w + j + 4);
        const v4d va = unitSecond ? one : load(v + j), vb = unitSecond ? one : load(v + j + 4);
        v4d pa = load(&tPrev[i]), ca = load(&tCur[i]), pb = load(&tPrev[i + 4]),
            cb = load(&tCur[i + 4]);
        addLooseOrder<Ops, unitSecond>(x2a, x2b, wa, wb, va, vb, pa, ca, pb, cb, s0v, r0v);
        addLooseOrder<Ops, unitSecond>(x2a, x2b, wa, wb, va, vb, pa, ca, pb, cb, s1v, r1v);
        addLooseOrder<Ops, unitSecond>(x2a, x2b, wa, wb, va, vb, pa, ca, pb, cb, s2v, r2v);
        addLooseOrder<Ops, unitSecond>(x2a, x2b, wa, wb, va, vb, pa, ca, pb, cb, s3v, r3v);
        store(&tPrev[i], pa), store(&tCur[i], ca);
        store(&tPrev[i + 4], pb), store(&tCur[i + 4], cb);
    }
    for (; j < vEnd; j += 4) {
        const int i = j - chunkStart;
        const v4d xv = load(x + j), x2 = xv + xv, wv = load(w + j);
        v4d a = load(&tPrev[i]), b = load(&tCur[i]);
        const v4d t0 = x2 * b - a, t1 = x2 * t0 - b, t2 = x2 * t1 - t0, t3 = x2 * t2 - t1;
        s0v = Ops::mulAdd(wv, t0, s0v), s1v = Ops::mulAdd(wv, t1, s1v);
        s2v = Ops::mulAdd(wv, t2, s2v), s3v = Ops::mulAdd(wv, t3, s3v);
        if (unitSecond) {
            r0v = r0v + t0, r1v = r1v + t1, r2v = r2v + t2, r3v = r3v + t3;
        } else {
            const v4d vv = load(v + j);
            r0v = Ops::mulAdd(vv, t0, r0v), r1v = Ops::mulAdd(vv, t1, r1v);
            r2v = Ops::mulAdd(vv, t2, r2v), r3v = Ops::mulAdd(vv, t3, r3v);
        }
        store(&tPrev[i], t2);
        store(&tCur[i], t3);
    }
}

// The same four orders on the points from .. to one at a time, each
// point's terms added to lane 0 of each order's lane sums (four apart in
// lanes and secondLanes); unit second weights end at unitCount.
template <bool unitSecond>
PWPOLY_ALWAYS_INLINE void looseOrdersOnPoints(const double *x, const double *w, const double *v,
                                              int from, int to, int chunkStart, int unitCount,
                                              double *tPrev, double *tCur, double *lanes,
                                              double *secondLanes) {
    constexpr int group = 4;
    for (int j = from; j < to; ++j) {
        const double x2 = x[j] + x[j];
        double a = tPrev[j - chunkStart], b = tCur[j - chunkStart];
        for (int o = 0; o < group; ++o) {
            const double t = x2 * b - a;
            lanes[o * 4] = lanes[o * 4] + w[j] * t;
            if (!unitSecond)
                secondLanes[o * 4] = secondLanes[o * 4] + v[j] * t;
            else if (j < unitCount)
                secondLanes[o * 4] = secondLanes[o * 4] + t;
            a = b;
            b = t;
        }
        tPrev[j - chunkStart] = a;
        tCur[j - chunkStart] = b;
    }
}

// The sums of projectionSumsBody with only orders 0 and 1 exact, and with
// them secondSums[m] = sum_j v[j] * T_m(x[j]), all loose (orders 0 and 1 in
// observation order): one recurrence serves both weights. Loose groups of four
// orders keep both sets of running sums in registers. With unitSecond, v is
// not read: v[j] is 1 for j < unitCount and 0 from there on (the padding).
template <class Ops, bool unitSecond = false>
PWPOLY_ALWAYS_INLINE void projectionSumsTwoWeightsBody(const double *x, const double *w,
                                                       const double *v, int n, int K, double *sums,
                                                       double *secondSums, int unitCount = 0) {
    if (K <= 0) return;
    double s0 = 0, s1 = 0, v0 = 0, v1 = 0;
    for (int j = 0; j < n; ++j) {
        s0 = s0 + w[j] * 1.0;
        s1 = s1 + w[j] * x[j];
        if (!unitSecond) {
            v0 = v0 + v[j] * 1.0;
            v1 = v1 + v[j] * x[j];
        } else if (j < unitCount) {
            v0 = v0 + 1.0 * 1.0;
            v1 = v1 + 1.0 * x[j];
        }
    }
    sums[0] = s0;
    secondSums[0] = v0;
    if (K >= 2) sums[1] = s1, secondSums[1] = v1;
    if (K <= 2) return;

    constexpr int group = 4;
    // Unit weights end where the padding starts: the vectors stop before it
    // (and a chunk past it has no vectors at all).
    const int vectorEnd = (unitSecond ? unitCount : n) & ~3;
    Scratch<double> laneSums((static_cast<size_t>(K) + group) * 4, 0.0);
    Scratch<double> secondLaneSums((static_cast<size_t>(K) + group) * 4, 0.0);
    Scratch<double> tPrev(chunkPoints), tCur(chunkPoints);
    for (int start = 0; start < n; start += chunkPoints) {
        const int end = lesser(n, start + chunkPoints);
        const int vEnd = greater(start, lesser(end, vectorEnd));
        for (int j = start; j < end; ++j) {
            tPrev[j - start] = 1.0;
            tCur[j - start] = x[j];
        }
        for (int m = 2; m < K; m += group) {
            double *lanes = &laneSums[static_cast<size_t>(m) * 4];
            double *secondLanes = &secondLaneSums[static_cast<size_t>(m) * 4];
            v4d s0v = load(lanes), s1v = load(lanes + 4), s2v = load(lanes + 8),
                s3v = load(lanes + 12);
            v4d r0v = load(secondLanes), r1v = load(secondLanes + 4), r2v = load(secondLanes + 8),
                r3v = load(secondLanes + 12);
            looseOrdersOnVectors<Ops, unitSecond>(x, w, v, start, vEnd, start, tPrev.data(),
                                                  tCur.data(), s0v, s1v, s2v, s3v, r0v, r1v, r2v,
                                                  r3v);
            store(lanes, s0v), store(lanes + 4, s1v), store(lanes + 8, s2v);
            store(lanes + 12, s3v);
            store(secondLanes, r0v), store(secondLanes + 4, r1v), store(secondLanes + 8, r2v);
            store(secondLanes + 12, r3v);
            looseOrdersOnPoints<unitSecond>(x, w, v, vEnd, end, start, unitCount, tPrev.data(),
                                            tCur.data(), lanes, secondLanes);
        }
    }
    for (int m = 2; m < K; ++m) {
        const double *lanes = &laneSums[static_cast<size_t>(m) * 4];
        const double *secondLanes = &secondLaneSums[static_cast<size_t>(m) * 4];
        sums[m] = (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
        secondSums[m] = (secondLanes[0] + secondLanes[1]) + (secondLanes[2] + secondLanes[3]);
    }
}

}  // namespace
}  // namespace pwpoly::kernels

#endif
