// The observation weight's certificate, four values at a time: the one
// implementation, inlined into the scalar weight (observation_weight.cpp) and
// into every kernel level's batch of position weights.
//
// Why the certificate gives pow's bits (PWPOLY_GLIBC_POW_BOUND: the build's
// C library is glibc >= 2.28 on x86-64, checked when configuring; its pow is
// sysdeps/ieee754/dbl-64/e_pow.c, which documents "Worst-case error: 0.54 ULP",
// for its FMA and non-FMA variants alike):
//
// 1. y0 = 1 / sqrt(t), both correctly rounded: y0 = y (1 + e0), |e0| <= 2.01 u,
//    y = t^(-1/2) exactly, u = 2^-53.
// 2. y0^2 = p + p' and t p = q + q' exactly (Dekker's products; no operand or
//    partial product underflows for t >= 2^-900). q lies within 5u of 1, so
//    1 - q is exact (Sterbenz), and r = ((1 - q) - q') - t p' equals
//    1 - t y0^2 within 2^-104 (two roundings of values below 5u, and t p' < u).
// 3. Newton's step for t^(-1/2): y = y0 (1 - r)^(-1/2) = y0 (1 + r/2 + 3r^2/8 + ...),
//    so y0 + y0 r / 2 is within (3/8) r^2 + 2^-104 < 2^-99 of y relative to y, and
//    c = (y0 r) 0.5 rounds with a relative error u, below 2^-104 y absolute.
// 4. res = y0 + c rounded, d = c - (res - y0) exactly (Fast2Sum, |c| < |y0|):
//    y = res + d + eta with |eta| < 2^-98 y < 10^-13 ulp(res).
// 5. If res is not a power of two and |d| <= R ulp(res), y lies in res's
//    binade within R ulp (plus eta) of res, and every other double is more
//    than 1 - R - eta ulp from y. Where that exceeds pow's error, pow(t, -0.5)
//    returns res; otherwise call pow.
// 6. pow's error. e_pow.c writes its bound out: "Worst-case error: 0.54 ULP
//    (~= ulperr_exp + 1024*Ln2*relerr_log*2^53)", with ulperr_exp 0.509 ULP
//    (0.511 without FMA) and relerr_log 1.3 * 2^-68 (1.5 * 2^-68 without
//    FMA): exp's own error plus log's relative error carried through
//    |y log x|, which it takes at its largest, 1024 ln 2. Here y = -1/2.
//    For t >= 2^-64, |y log t| <= 32 ln 2 < 22.2, and the error is at most
//    0.511 + 22.2 * 1.5 * 2^-15 < 0.5121 ulp: R = 0.48 leaves every other
//    double 0.52 ulp away, with 0.0079 to spare (the weights of positions in
//    (-1, 1) all have t >= 2^-54; about one value in 25 then calls pow).
//    Below 2^-64, R = 0.45 against the whole documented 0.54 (0.549 away).
//
// Every step is exact or correctly rounded lane by lane, so the steps give
// the same res and d at every kernel level and in the scalar weight.
// (Unnamed namespace: see kernel_body_helpers.h.)
#ifndef PWPOLY_ESTIMATOR_OBSERVATION_WEIGHT_LANES_H
#define PWPOLY_ESTIMATOR_OBSERVATION_WEIGHT_LANES_H

#include <cmath>
#include <cstdint>
#include <cstring>

#include "kernels/vector_lanes.h"

namespace pwpoly::weights {
namespace {

using lanes::v4d;

// The largest |d| / ulp(res) for which the certificate holds (steps 5 and
// 6): for t from closeResidualFrom on, and below it.
constexpr double closeResidual = 0.48, certifiedResidual = 0.45;
constexpr double closeResidualFrom = 0x1p-64;
// The range of t the steps above cover.
constexpr double smallestCertifiedT = 0x1p-900;

// a * b = hi + lo exactly (Dekker), for operands and products far from
// overflow and underflow; needs the build's no-contraction rule. Where the
// level has fused multiply-add, lo = fma(a, b, -hi) instead: the same exact
// double (a * b - hi is representable), in two operations instead of
// seventeen.
PWPOLY_ALWAYS_INLINE void twoProduct(v4d a, v4d b, v4d &hi, v4d &lo) {
#if PWPOLY_VECTOR_EXTENSION && defined(__FMA__)
    hi = a * b;
    lo = (v4d)_mm256_fmsub_pd((__m256d)a, (__m256d)b, (__m256d)hi);
    return;
#endif
    const v4d splitter = lanes::splat(134217729.0);  // 2^27 + 1
    const v4d ca = splitter * a, cb = splitter * b;
    const v4d ah = ca - (ca - a), al = a - ah;
    const v4d bh = cb - (cb - b), bl = b - bh;
    hi = a * b;
    lo = (((ah * bh - hi) + ah * bl) + al * bh) + al * bl;
}

// For each lane i: bit i of the result set when t[i] lies in [2^-900, 1)
// and the certificate proves weight[i] = pow(t[i], -0.5); weight[i] means
// nothing where the bit is clear. Free of branches, so that a run of calls
// keeps many values in flight (a mispredicted branch on a value that pow must
// redo would throw away the long chains of the values after it).
PWPOLY_ALWAYS_INLINE unsigned certifyWeights(const double t[4], double weight[4]) {
#if PWPOLY_VECTOR_EXTENSION
    const v4d tv = lanes::load(t);
    // Lane masks throughout: scalar reads of lanes just stored as a vector
    // (and the other way round) cost more than the arithmetic.
    using lanes::v4i;
    const v4i inRange = (tv >= lanes::splat(smallestCertifiedT)) & (tv < lanes::splat(1.0));
    const v4d safe = inRange ? tv : lanes::splat(0.5);  // keeps the steps in their range
#else
    double safeLanes[4];
    unsigned inRange = 0;
    for (int i = 0; i < 4; ++i) {
        const bool ok = (t[i] >= smallestCertifiedT) & (t[i] < 1);
        inRange |= unsigned(ok) << i;
        safeLanes[i] = ok ? t[i] : 0.5;
    }
    const v4d safe = lanes::load(safeLanes);
#endif
    const v4d y0 = lanes::splat(1.0) / lanes::sqrtOf(safe);
    v4d p, pLow, q, qLow;
    twoProduct(y0, y0, p, pLow);
    twoProduct(safe, p, q, qLow);
    const v4d r = ((lanes::splat(1.0) - q) - qLow) - safe * pLow;
    const v4d c = (y0 * r) * lanes::splat(0.5);
    const v4d res = y0 + c;
    const v4d d = c - (res - y0);
    lanes::store(weight, res);
    constexpr long long mantissa = 0x000FFFFFFFFFFFFFLL, magnitude = 0x7FFFFFFFFFFFFFFFLL;
#if PWPOLY_VECTOR_EXTENSION
    const v4i bits = (v4i)res;
    const v4i notPowerOfTwo = (bits & mantissa) != 0;
    // ulp(res) = 2^(exponent - 52), res >= 1 normal.
    const v4d ulp = (v4d)(((bits >> 52) - 52) << 52);
    const v4d residual = tv >= lanes::splat(closeResidualFrom) ? lanes::splat(closeResidual)
                                                               : lanes::splat(certifiedResidual);
    const v4i close = (v4d)((v4i)d & magnitude) <= residual * ulp;
    const v4i proved = inRange & notPowerOfTwo & close;
#if defined(__AVX__)
    return static_cast<unsigned>(_mm256_movemask_pd((__m256d)proved));
#else
    return unsigned(proved[0] & 1) | unsigned(proved[1] & 2) | unsigned(proved[2] & 4) |
           unsigned(proved[3] & 8);
#endif
#else
    double dLanes[4];
    lanes::store(dLanes, d);
    unsigned certified = 0;
    for (int i = 0; i < 4; ++i) {
        long long bits;
        std::memcpy(&bits, &weight[i], sizeof bits);
        const bool notPowerOfTwo = (bits & mantissa) != 0;
        const long long ulpBits = ((bits >> 52) - 52) << 52;
        double ulp;
        std::memcpy(&ulp, &ulpBits, sizeof ulp);
        long long dBits;
        std::memcpy(&dBits, &dLanes[i], sizeof dBits);
        dBits &= magnitude;
        double absD;
        std::memcpy(&absD, &dBits, sizeof absD);
        const double residual = t[i] >= closeResidualFrom ? closeResidual : certifiedResidual;
        const bool close = absD <= residual * ulp;
        certified |= unsigned(notPowerOfTwo & close) << i;
    }
    return certified & inRange;
#endif
}

}  // namespace
}  // namespace pwpoly::weights

#endif
