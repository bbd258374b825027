#include "observation_weight.h"

#include <cmath>
#include <cstdint>
#include <cstring>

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
// 5. If res is not a power of two and |d| <= 0.45 ulp(res), y lies in res's
//    binade within 0.45 ulp (plus eta) of res, and every other double is more
//    than 0.549 ulp from y: farther than pow's documented 0.54 ulp, so
//    pow(t, -0.5) returns res. Otherwise call pow (about one value in ten).
namespace pwpoly {
namespace {

#if defined(PWPOLY_GLIBC_POW_BOUND)
// The largest |d| / ulp(res) for which the certificate holds (step 5).
constexpr double certifiedResidual = 0.45;

// a * b = hi + lo exactly (Dekker), for operands and products far from
// overflow and underflow; needs the build's no-contraction rule.
inline void twoProduct(double a, double b, double &hi, double &lo) {
    constexpr double splitter = 134217729.0;  // 2^27 + 1
    const double ca = splitter * a, cb = splitter * b;
    const double ah = ca - (ca - a), al = a - ah;
    const double bh = cb - (cb - b), bl = b - bh;
    hi = a * b;
    lo = (((ah * bh - hi) + ah * bl) + al * bh) + al * bl;
}
#endif

}  // namespace

bool certifiedObservationWeight(double t, double *weight) {
#if defined(PWPOLY_GLIBC_POW_BOUND)
    if (!(t >= 0x1p-900 && t < 1)) return false;
    const double y0 = 1 / std::sqrt(t);
    double p, pLow, q, qLow;
    twoProduct(y0, y0, p, pLow);
    twoProduct(t, p, q, qLow);
    const double r = ((1 - q) - qLow) - t * pLow;
    const double c = (y0 * r) * 0.5;
    const double res = y0 + c;
    const double d = c - (res - y0);
    uint64_t bits;
    std::memcpy(&bits, &res, sizeof bits);
    if ((bits & 0x000FFFFFFFFFFFFFULL) == 0) return false;  // a power of two
    // ulp(res) = 2^(exponent - 52), res >= 1 normal.
    const uint64_t ulpBits = ((bits >> 52) - 52) << 52;
    double ulp;
    std::memcpy(&ulp, &ulpBits, sizeof ulp);
    if (!(std::fabs(d) <= certifiedResidual * ulp)) return false;
    *weight = res;
    return true;
#else
    (void)t;
    (void)weight;
    return false;
#endif
}

bool observationWeightCertificateBuilt() {
#if defined(PWPOLY_GLIBC_POW_BOUND)
    return true;
#else
    return false;
#endif
}

double observationWeight(double t) {
    double w;
    if (certifiedObservationWeight(t, &w)) return w;
    return std::pow(t, -0.5);
}

}  // namespace pwpoly
