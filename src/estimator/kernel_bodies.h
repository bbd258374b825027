// The bodies of the fast path's inner loops, written once for two kinds of
// arithmetic. Ops::mulAdd(a, b, c) and Ops::mulSub(a, b, c) stand for a*b + c
// and a*b - c: rounded twice (PlainOps, every build) or, where the processor
// has them, fused into one rounding. They appear only in the additions of the
// loose sums and in the screening, whose error bounds hold either way (a fused
// operation rounds less); the exact projection sums and every Chebyshev value
// they share with the loose sums use the plain operators, which no build
// fuses, and give the same bits whichever kind is chosen.
#ifndef PWPOLY_ESTIMATOR_KERNEL_BODIES_H
#define PWPOLY_ESTIMATOR_KERNEL_BODIES_H

#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>

#include "vector_lanes.h"

// Inlined into each caller, so that each is compiled for its own instruction set.
#define PWPOLY_INLINE_BODY PWPOLY_ALWAYS_INLINE

// An unnamed namespace: each file that includes this (each compiled for its own
// instruction set) keeps its own copies.
namespace pwpoly::kernels {
namespace {

using namespace lanes;

// Working storage of one call, filled with one value. A type of this file's
// own (internal linkage) rather than a library container: an out-of-line
// copy of a library template compiled in an AVX2 file could be the one the
// linker keeps for every file, baseline ones included.
template <class T>
struct Scratch {
    T *values;
    Scratch(size_t n, T fill) : values(new T[n]) {
        for (size_t i = 0; i < n; ++i) values[i] = fill;
    }
    explicit Scratch(size_t n) : values(new T[n]) {}
    Scratch(const Scratch &) = delete;
    Scratch &operator=(const Scratch &) = delete;
    ~Scratch() { delete[] values; }
    T &operator[](size_t i) { return values[i]; }
    T *data() { return values; }
};

// std::min and std::max, for the same reason: b < a ? b : a and a < b ? b : a.
template <class T>
PWPOLY_INLINE_BODY T lesser(T a, T b) { return b < a ? b : a; }
template <class T>
PWPOLY_INLINE_BODY T greater(T a, T b) { return a < b ? b : a; }

struct PlainOps {
    static v4d mulAdd(v4d a, v4d b, v4d c) { return a * b + c; }
    static v4d mulSub(v4d a, v4d b, v4d c) { return a * b - c; }
};

// 1024 points per chunk: a chunk's working arrays stay in the first-level cache
// while every order passes over it.
constexpr int chunkPoints = 1024;

// Adds the columns of the 4x4 block (p0 .. p3, one order per vector, one
// observation per lane) to sums (one order per lane), observation by
// observation in ascending order.
PWPOLY_INLINE_BODY v4d addColumns(v4d sums, v4d p0, v4d p1, v4d p2, v4d p3) {
#if !PWPOLY_VECTOR_EXTENSION
    for (int column = 0; column < 4; ++column) sums = sums + laneOfEach(column, p0, p1, p2, p3);
    return sums;
#else
#if defined(__clang__)
#define PWPOLY_LANES(a, b, i, j, k, l) __builtin_shufflevector(a, b, i, j, k, l)
#else
#define PWPOLY_LANES(a, b, i, j, k, l) __builtin_shuffle(a, b, v4i{i, j, k, l})
#endif
    const v4d t0 = PWPOLY_LANES(p0, p1, 0, 4, 2, 6), t1 = PWPOLY_LANES(p0, p1, 1, 5, 3, 7);
    const v4d t2 = PWPOLY_LANES(p2, p3, 0, 4, 2, 6), t3 = PWPOLY_LANES(p2, p3, 1, 5, 3, 7);
    sums = sums + PWPOLY_LANES(t0, t2, 0, 1, 4, 5);
    sums = sums + PWPOLY_LANES(t1, t3, 0, 1, 4, 5);
    sums = sums + PWPOLY_LANES(t0, t2, 2, 3, 6, 7);
    sums = sums + PWPOLY_LANES(t1, t3, 2, 3, 6, 7);
#undef PWPOLY_LANES
    return sums;
#endif
}

// Moves a positive normal product's binary exponent into `exponents`,
// leaving its mantissa in [1, 2).
PWPOLY_INLINE_BODY v4d renormalise(v4d product, v4i &exponents) {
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

template <class Ops>
PWPOLY_INLINE_BODY int projectionSumsBody(const double *x, const double *w, int n, int exactOrders,
                                          int K, double *sums) {
    if (K <= 0) return 0;
    // Orders 0 and 1 take T_0 = 1 and T_1 = x as they stand.
    double s0 = 0, s1 = 0;
    for (int j = 0; j < n; ++j) {
        s0 = s0 + w[j] * 1.0;
        s1 = s1 + w[j] * x[j];
    }
    sums[0] = s0;
    if (K >= 2) sums[1] = s1;
    if (K <= 2) return K;

    // The Chebyshev values are the fitting rule's own (plain recurrence) in
    // every group, so that the loose sums differ from the exact ones only in
    // how their terms are rounded and added.
    // Exact orders in groups of sixteen (four running sums of four lanes,
    // enough independent additions to hide their latency); the others in
    // groups of eight, each lane summing its own observations. The recurrence
    // is carried per observation through both.
    constexpr int exactGroup = 16, looseGroup = 8;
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
        for (; m < K && m < exactOrders; m += exactGroup) {
            v4d sumA = load(&acc[m]), sumB = load(&acc[m + 4]);
            v4d sumC = load(&acc[m + 8]), sumD = load(&acc[m + 12]);
            for (int j = start; j < vEnd; j += 4) {
                const v4d xv = load(x + j), x2 = xv + xv, wv = load(w + j);
                v4d a = load(&tPrev[j - start]), b = load(&tCur[j - start]);
                v4d t0 = x2 * b - a, t1 = x2 * t0 - b, t2 = x2 * t1 - t0, t3 = x2 * t2 - t1;
                sumA = addColumns(sumA, wv * t0, wv * t1, wv * t2, wv * t3);
                a = t2;
                b = t3;
                t0 = x2 * b - a, t1 = x2 * t0 - b, t2 = x2 * t1 - t0, t3 = x2 * t2 - t1;
                sumB = addColumns(sumB, wv * t0, wv * t1, wv * t2, wv * t3);
                a = t2;
                b = t3;
                t0 = x2 * b - a, t1 = x2 * t0 - b, t2 = x2 * t1 - t0, t3 = x2 * t2 - t1;
                sumC = addColumns(sumC, wv * t0, wv * t1, wv * t2, wv * t3);
                a = t2;
                b = t3;
                t0 = x2 * b - a, t1 = x2 * t0 - b, t2 = x2 * t1 - t0, t3 = x2 * t2 - t1;
                sumD = addColumns(sumD, wv * t0, wv * t1, wv * t2, wv * t3);
                store(&tPrev[j - start], t2);
                store(&tCur[j - start], t3);
            }
            store(&acc[m], sumA);
            store(&acc[m + 4], sumB);
            store(&acc[m + 8], sumC);
            store(&acc[m + 12], sumD);
            // The last few observations, one at a time, in the same order.
            for (int j = vEnd; j < end; ++j) {
                const double x2 = x[j] + x[j];
                double a = tPrev[j - start], b = tCur[j - start];
                for (int o = 0; o < exactGroup; ++o) {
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
                    cb = load(&tCur[i + 4]), ta, tb;
#define PWPOLY_LOOSE_STEP(sum)                                        \
    ta = x2a * ca - pa, tb = x2b * cb - pb;                           \
    sum = Ops::mulAdd(wa, ta, sum), sum = Ops::mulAdd(wb, tb, sum);   \
    pa = ca, ca = ta, pb = cb, cb = tb;
                PWPOLY_LOOSE_STEP(s0v)
                PWPOLY_LOOSE_STEP(s1v)
                PWPOLY_LOOSE_STEP(s2v)
                PWPOLY_LOOSE_STEP(s3v)
                PWPOLY_LOOSE_STEP(s4v)
                PWPOLY_LOOSE_STEP(s5v)
                PWPOLY_LOOSE_STEP(s6v)
                PWPOLY_LOOSE_STEP(s7v)
#undef PWPOLY_LOOSE_STEP
                store(&tPrev[i], pa), store(&tCur[i], ca);
                store(&tPrev[i + 4], pb), store(&tCur[i + 4], cb);
            }
            for (; j < vEnd; j += 4) {
                const v4d xv = load(x + j), x2 = xv + xv, wv = load(w + j);
                v4d a = load(&tPrev[j - start]), b = load(&tCur[j - start]);
                const v4d t0 = x2 * b - a, t1 = x2 * t0 - b, t2 = x2 * t1 - t0, t3 = x2 * t2 - t1;
                const v4d t4 = x2 * t3 - t2, t5 = x2 * t4 - t3, t6 = x2 * t5 - t4, t7 = x2 * t6 - t5;
                s0v = Ops::mulAdd(wv, t0, s0v), s1v = Ops::mulAdd(wv, t1, s1v);
                s2v = Ops::mulAdd(wv, t2, s2v), s3v = Ops::mulAdd(wv, t3, s3v);
                s4v = Ops::mulAdd(wv, t4, s4v), s5v = Ops::mulAdd(wv, t5, s5v);
                s6v = Ops::mulAdd(wv, t6, s6v), s7v = Ops::mulAdd(wv, t7, s7v);
                store(&tPrev[j - start], t6);
                store(&tCur[j - start], t7);
            }
            store(lanes, s0v), store(lanes + 4, s1v), store(lanes + 8, s2v), store(lanes + 12, s3v);
            store(lanes + 16, s4v), store(lanes + 20, s5v), store(lanes + 24, s6v),
                store(lanes + 28, s7v);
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
    for (; m < K && m < exactOrders; m += exactGroup)
        for (int o = m; o < lesser(K, m + exactGroup); ++o) sums[o] = acc[o];
    const int exactCount = lesser(K, m);
    for (m = exactCount; m < K; ++m) {
        const double *lanes = &laneSums[static_cast<size_t>(m) * 4];
        sums[m] = (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
    }
    return exactCount;
}

template <class Ops>
PWPOLY_INLINE_BODY void screenSeriesMinimaBody(const double *x, int n, const double *a, int K,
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

// One order's step of the observation screening, on four points.
template <class Ops, bool trackMinimum>
PWPOLY_INLINE_BODY void screenStep(v4d x2, v4d &tPrev, v4d &tCur, v4d &partial, v4d c, v4d shift, v4d floor,
                       v4d &lowest, v4d &product) {
    partial = Ops::mulAdd(c, tCur, partial);
    const v4d y = maxOf(partial + shift, floor);
    if (trackMinimum) lowest = minOf(lowest, y);
    product = product * y;
    const v4d next = Ops::mulSub(x2, tCur, tPrev);
    tPrev = tCur;
    tCur = next;
}

template <class Ops>
PWPOLY_INLINE_BODY void screenObservationsBody(const double *x, int n, const double *a,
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
    constexpr int renormaliseEvery = 16;  // 16 values in [2^-61, 4] keep the product normal
    for (int start = 0; start < vectorEnd; start += chunkPoints) {
        const int end = lesser(vectorEnd, start + chunkPoints);
        for (int j = start; j < end; ++j) {
            tPrev[j - start] = x[j];  // so that the first step gives T_1 = 2x - x = x exactly
            tCur[j - start] = 1.0;
            partial[j - start] = 0.0;
        }
        for (int g = 0; g < groups; ++g) {
            const size_t k0 = static_cast<size_t>(g) * 4;  // orders k0 + 1 .. k0 + 4
            v4d p0 = load(&products[k0 * 4]), p1 = load(&products[k0 * 4 + 4]);
            v4d p2 = load(&products[k0 * 4 + 8]), p3 = load(&products[k0 * 4 + 12]);
            v4d m0 = load(&minima[k0 * 4]), m1 = load(&minima[k0 * 4 + 4]);
            v4d m2 = load(&minima[k0 * 4 + 8]), m3 = load(&minima[k0 * 4 + 12]);
            v4i e0, e1, e2, e3;
            std::memcpy(&e0, &exponents[k0 * 4], sizeof e0);
            std::memcpy(&e1, &exponents[k0 * 4 + 4], sizeof e1);
            std::memcpy(&e2, &exponents[k0 * 4 + 8], sizeof e2);
            std::memcpy(&e3, &exponents[k0 * 4 + 12], sizeof e3);
            const v4d c0 = splat(c[k0]), c1 = splat(c[k0 + 1]), c2 = splat(c[k0 + 2]),
                      c3 = splat(c[k0 + 3]);
            const v4d s0 = splat(sh[k0]), s1 = splat(sh[k0 + 1]), s2 = splat(sh[k0 + 2]),
                      s3 = splat(sh[k0 + 3]);
            const v4d f0 = splat(fl[k0]), f1 = splat(fl[k0 + 1]), f2 = splat(fl[k0 + 2]),
                      f3 = splat(fl[k0 + 3]);
            auto screenBlocks = [&](auto trackMinimum) PWPOLY_LAMBDA_ALWAYS_INLINE {
            constexpr bool track = decltype(trackMinimum)::value;
            for (int block = start; block < end; block += 4 * renormaliseEvery) {
                const int blockEnd = lesser(end, block + 4 * renormaliseEvery);
                int j = block;
                // Two vectors of points per pass (a renormalisation block holds
                // an even number): independent chains for the pipeline.
                for (; j + 8 <= blockEnd; j += 8) {
                    const int i = j - start;
                    const v4d xa = load(x + j), xb = load(x + j + 4), x2a = xa + xa, x2b = xb + xb;
                    v4d tpa = load(&tPrev[i]), tca = load(&tCur[i]), pa = load(&partial[i]);
                    v4d tpb = load(&tPrev[i + 4]), tcb = load(&tCur[i + 4]), pb = load(&partial[i + 4]);
                    screenStep<Ops, track>(x2a, tpa, tca, pa, c0, s0, f0, m0, p0);
                    screenStep<Ops, track>(x2b, tpb, tcb, pb, c0, s0, f0, m0, p0);
                    screenStep<Ops, track>(x2a, tpa, tca, pa, c1, s1, f1, m1, p1);
                    screenStep<Ops, track>(x2b, tpb, tcb, pb, c1, s1, f1, m1, p1);
                    screenStep<Ops, track>(x2a, tpa, tca, pa, c2, s2, f2, m2, p2);
                    screenStep<Ops, track>(x2b, tpb, tcb, pb, c2, s2, f2, m2, p2);
                    screenStep<Ops, track>(x2a, tpa, tca, pa, c3, s3, f3, m3, p3);
                    screenStep<Ops, track>(x2b, tpb, tcb, pb, c3, s3, f3, m3, p3);
                    store(&tPrev[i], tpa), store(&tCur[i], tca), store(&partial[i], pa);
                    store(&tPrev[i + 4], tpb), store(&tCur[i + 4], tcb), store(&partial[i + 4], pb);
                }
                for (; j < blockEnd; j += 4) {
                    const v4d xv = load(x + j), x2 = xv + xv;
                    v4d tp = load(&tPrev[j - start]), tc = load(&tCur[j - start]);
                    v4d p = load(&partial[j - start]);
                    screenStep<Ops, track>(x2, tp, tc, p, c0, s0, f0, m0, p0);
                    screenStep<Ops, track>(x2, tp, tc, p, c1, s1, f1, m1, p1);
                    screenStep<Ops, track>(x2, tp, tc, p, c2, s2, f2, m2, p2);
                    screenStep<Ops, track>(x2, tp, tc, p, c3, s3, f3, m3, p3);
                    store(&tPrev[j - start], tp);
                    store(&tCur[j - start], tc);
                    store(&partial[j - start], p);
                }
                p0 = renormalise(p0, e0);
                p1 = renormalise(p1, e1);
                p2 = renormalise(p2, e2);
                p3 = renormalise(p3, e3);
            }
            };
            // The minima cost one more operation per value; only the orders
            // whose upper bounds are used need them.
            if (static_cast<int>(k0) < minimaOrders)
                screenBlocks(std::true_type{});
            else
                screenBlocks(std::false_type{});
            store(&products[k0 * 4], p0);
            store(&products[k0 * 4 + 4], p1);
            store(&products[k0 * 4 + 8], p2);
            store(&products[k0 * 4 + 12], p3);
            store(&minima[k0 * 4], m0);
            store(&minima[k0 * 4 + 4], m1);
            store(&minima[k0 * 4 + 8], m2);
            store(&minima[k0 * 4 + 12], m3);
            std::memcpy(&exponents[k0 * 4], &e0, sizeof e0);
            std::memcpy(&exponents[k0 * 4 + 4], &e1, sizeof e1);
            std::memcpy(&exponents[k0 * 4 + 8], &e2, sizeof e2);
            std::memcpy(&exponents[k0 * 4 + 12], &e3, sizeof e3);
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
