// The rounding-error bounds of the fast path, one function per step of the
// derivation in screening_bounds.md (constants in bound_constants.h).
#ifndef PWPOLY_ESTIMATOR_SCREENING_BOUNDS_H
#define PWPOLY_ESTIMATOR_SCREENING_BOUNDS_H

#include <cmath>
#include <vector>

#include "bounds/bound_constants.h"

namespace pwpoly {

// The small step functions are inline: the bounds' per-order loops call them
// for every order of every node.

// Step 1: |computed T_m(x) - T_m(x)| for |x| <= 1, forward recurrence.
inline double chebyshevRecurrenceError(int m) {
    return bounds::recurrenceGrowth * bounds::u * double(m) * m;
}

// Step 1 at each of a node's observations, weighted and summed: E[m] >=
// sum_j w[j] |computed T_m(x[j]) - T_m(x[j])| for m = 0 .. K-1, positions in
// [-1, 1] and weights >= 0. The per-point bound recurrenceGrowth u min(m^2,
// m W_j), with W_j >= 1 / sqrt(1 - x_j^2), is far below the m^2 one away
// from the ends. O(n + K).
std::vector<double> weightedRecurrenceErrors(const double *x, const double *w, int n, int K);

// Step 2: bound on |loose sum - exact sum| of order m over n observations
// (the loose projection sums of series/fit_kernels.h) whose weights sum to
// weightSum, the exact order-0 sum.
inline double looseProjectionSumError(double weightSum, int n, int m) {
    // Steps 1 and 2 of screening_bounds.md: any order of summation is within
    // summationFactor n u of the sum of |terms| from the exact sum, for both
    // the loose and the sequential sums (both add the same Chebyshev values; a
    // fused addition only rounds less); a computed Chebyshev value at a point
    // of [-1, 1] is within recurrenceGrowth u m^2 (8 u m^2) of its exact value,
    // whose size is at most 1.
    using namespace bounds;
    const double terms = weightSum * (1 + summationFactor * n * u) *
                         (1 + chebyshevRecurrenceError(m)) * (1 + stepRounding * u);
    return summationFactor * u * n * terms;
}

// Step 3: aError of a scaled coefficient a = (raw sum) * scale whose raw sum
// is within sumError of the exact fit's.
inline double scaledCoefficientError(double scale, double sumError, double a) {
    using namespace bounds;
    return (scale * sumError + scalingRounding * u * std::fabs(a)) * (1 + boundArithmetic);
}

// How errors grow in a series with coefficients a[0 .. k-1] (each within
// aError[m]) at points whose U_m are bounded by min(m + 1, W):
// absSum[k] = S_k = sum_(m<k) (|a_m| + aError_m),
// growth[k] = G_k = sum_(m<k) (|a_m| + aError_m) * min(m (m + 1) / 2, m W).
struct GrowthSums {
    std::vector<double> absSum;
    std::vector<double> growth;
};
GrowthSums growthSums(const double *a, const double *aError, int K, double W);

// Step 4: Clenshaw's error for the order-k series with coefficients scaled by
// `scale` and `constant` added to c0.
// The same from the order's two sums, G_k = growth and S_k = absSum.
inline double clenshawError(double growth, double absSum, double scale, double constant) {
    using namespace bounds;
    return secondOrderMargin * u *
           (clenshawGrowth * scale * growth + clenshawSize * (scale * absSum + constant));
}
inline double clenshawError(const GrowthSums &g, int k, double scale, double constant) {
    return clenshawError(g.growth[k], g.absSum[k], scale, constant);
}
// Step 5: the incremental series of the screening, alone.
inline double incrementalSeriesError(const GrowthSums &g, int k) {
    using namespace bounds;
    return secondOrderMargin * u *
           (incrementalGrowth * g.growth[k] + (k + incrementalSizeOffset) * g.absSum[k]);
}
// Step 5: the screening's value and the exact fit's Clenshaw value together.
inline double seriesError(const GrowthSums &g, int k) {
    using namespace bounds;
    return secondOrderMargin * u *
           (seriesGrowth * g.growth[k] + (k + seriesSizeOffset) * g.absSum[k]);
}
// Step 8: the half-integral of an order-k series whose terms' magnitudes sum to `size`.
inline double halfIntegralError(int k, double size) {
    using namespace bounds;
    return halfIntegralRounding * u * (k + halfIntegralTerms) * size;
}

}  // namespace pwpoly

#endif
