// Repeated rounded additions of one term, to the loop's bits.
//
// The likelihood of a constant fit is one logarithm subtracted n times, each
// subtraction rounded: the loop `L = 0; repeat n times: L = L - term`. Its
// bits, in O(log n) steps instead of n:
//
// 1. With d = -term, L - term = L + d exactly as IEEE arithmetic defines
//    subtraction, and rounding to nearest (ties to even) is symmetric under
//    negation: the sums for -d are the negated sums for d. So take d > 0
//    (d = 0, NaN, infinities, d near underflow or overflow: the loop itself).
// 2. The partial sums grow: L_1 = d, L_(i+1) = fl(L_i + d) >= L_i. While L_i
//    lies in the binade [2^e, 2^(e+1)), it is a multiple of U = 2^(e-52),
//    so L_i = l U for an integer l < 2^53, and d = D U with D = d / U exact
//    (U is a power of two, d far from underflow).
// 3. If D - floor(D) is not 1/2, let r be the integer nearest D. The exact
//    sum (l + D) U lies within U/2 of (l + r) U, so while l + r <= 2^53 - 1
//    it is in the same binade and rounds to (l + r) U: every such step adds
//    exactly r U. k of them at once: l + k r <= 2^53 - 1.
// 4. r = 0 (D < 1/2): no step changes L again, in this binade or any later.
// 5. A tie (D - floor(D) = 1/2: the result depends on l's last bit) and the
//    step that leaves the binade are taken one at a time by the loop's own
//    rounded addition.
// In a binade of U = 2^j ulp(d) a tie needs d's last j bits to be 10..0, so
// after the first few binades ties are rare; a run of them only falls back to
// the loop's own cost.
#ifndef PWPOLY_ESTIMATOR_REPEATED_SUBTRACTION_H
#define PWPOLY_ESTIMATOR_REPEATED_SUBTRACTION_H

#include <cmath>
#include <cstdint>

namespace pwpoly {

// The bits of `double L = 0; for (int j = 0; j < n; ++j) L = L - term;`.
inline double repeatedSubtraction(double term, int n) {
    const double d = -term;
    const double magnitude = std::fabs(d);
    // Far from both ends of the range (step 2's exact D, no overflow for any n).
    if (!(magnitude >= 0x1p-960 && magnitude <= 0x1p960)) {
        double L = 0;
        for (int j = 0; j < n; ++j) L = L - term;
        return L;
    }
    if (n <= 0) return 0.0;
    double L = magnitude;  // step 1: the sums for |d|, negated at the end if d < 0
    std::int64_t stepsLeft = n - 1;
    constexpr std::int64_t lastInBinade = (std::int64_t(1) << 53) - 1;
    while (stepsLeft > 0) {
        const double U = std::ldexp(1.0, std::ilogb(L) - 52);
        const double D = magnitude / U;  // exact
        const double below = std::floor(D);
        if (D - below == 0.5) {  // step 5: a tie
            L = L + magnitude;
            --stepsLeft;
            continue;
        }
        const std::int64_t r = static_cast<std::int64_t>(D - below < 0.5 ? below : below + 1);
        if (r == 0) break;  // step 4
        const std::int64_t l = static_cast<std::int64_t>(L / U);
        std::int64_t k = (lastInBinade - l) / r;
        if (k > stepsLeft) k = stepsLeft;
        if (k == 0) {  // step 5: the step out of the binade
            L = L + magnitude;
            --stepsLeft;
            continue;
        }
        L = static_cast<double>(l + k * r) * U;  // exact: an integer below 2^53 times U
        stepsLeft -= k;
    }
    return d < 0 ? -L : L;
}

// The bits of `for (int j = 0; j < n; ++j) s = s + d;` from any start s: the
// projection sums of tied observations add one term once per observation.
// The same binade argument, for sums that shrink too: with |s| = l U in
// [2^e, 2^(e+1)) and D = |d| / U, a step towards zero rounds to (l - r) U
// (r the integer nearest D, not a tie) while l - D stays at or above 2^52,
// which l - r >= 2^52 + 1 ensures; one that leaves the binade or crosses
// zero, a tie, and sums or terms out of the jumps' range take the loop's
// own step.
inline double repeatedAddition(double s, double d, std::int64_t n) {
    if (n <= 0) return s;
    // Adding zero once settles a zero's sign; after that it changes nothing.
    if (d == 0) return s + d;
    const double dMagnitude = std::fabs(d);
    const bool inRange = dMagnitude >= 0x1p-960 && dMagnitude <= 0x1p960;
    constexpr std::int64_t firstInBinade = std::int64_t(1) << 52;
    constexpr std::int64_t lastInBinade = (std::int64_t(1) << 53) - 1;
    while (n > 0) {
        const double sMagnitude = std::fabs(s);
        if (!inRange || !(sMagnitude >= 0x1p-960 && sMagnitude <= 0x1p960)) {
            // Zero, subnormal or huge sums, non-finite values: the loop, one
            // step at a time, until the sum is in range again.
            s = s + d;
            --n;
            if (!std::isfinite(s) || !inRange) {
                for (; n > 0; --n) s = s + d;
                return s;
            }
            continue;
        }
        const double U = std::ldexp(1.0, std::ilogb(sMagnitude) - 52);
        const double D = dMagnitude / U;  // exact: a power-of-two quotient in range
        const double below = std::floor(D);
        if (D - below == 0.5 || D >= 0x1p51) {  // a tie, or a term as large as the sum
            s = s + d;
            --n;
            continue;
        }
        const std::int64_t r = static_cast<std::int64_t>(D - below < 0.5 ? below : below + 1);
        const std::int64_t l = static_cast<std::int64_t>(sMagnitude / U);
        const bool grows = (s > 0) == (d > 0);
        if (r == 0) {
            // |d| < U / 2: a growing sum never moves again; a shrinking one
            // stays until its binade's bottom, where the grid halves.
            if (grows || l > firstInBinade) return s;
            s = s + d;
            --n;
            continue;
        }
        std::int64_t k = grows ? (lastInBinade - l) / r : (l - firstInBinade - 1) / r;
        if (k > n) k = n;
        if (k <= 0) {
            s = s + d;
            --n;
            continue;
        }
        const double magnitude = static_cast<double>(grows ? l + k * r : l - k * r) * U;
        s = s > 0 ? magnitude : -magnitude;
        n -= k;
    }
    return s;
}

}  // namespace pwpoly

#endif
