#include "order_exclusion.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "bound_constants.h"
#include "chebyshev.h"
#include "constants.h"
#include "fast_chebyshev_sums.h"
#include "fit_kernels.h"
#include "screening_bounds.h"

// Step 15 of screening_bounds.md, in the order of its sub-steps (a) to (g).
namespace pwpoly {

using namespace bounds;

std::vector<double> likelihoodLowerBounds(KernelLevel level, const double *x, int n, int padded,
                                          double width, const double *a, const double *aError,
                                          int K, const double *q, int fromOrder) {
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<double> lower(K + 1, -inf);
    if (K < fromOrder || n < 1) return lower;
    const double count = n;
    const double perWidth = count / width * (1 + stepRounding * u);  // >= n / (R - L)
    const double sumRounding = summationFactor * count * u + stepRounding * u;

    // (a) b_m = sum_j T_m(x_j) / q_j, every observation (the ends too), and
    // their distance from the exact real sums.
    // The reference values are taken as exactly 1 / inverse_j (any positive
    // value will do), so that the sums below use them without rounding.
    std::vector<double> inverse(padded, 0.0);
    for (int j = 0; j < n; ++j) inverse[j] = 1 / q[j];
    // Many orders: the low ones summed directly, the rest all at once with
    // their bound (step 16), which is from the exact real sums already.
    std::vector<double> b(K);
    const ChebyshevSums allOrders =
        K > allOrderSumsFrom ? chebyshevSumsAllOrders(x, inverse.data(), n, K) : ChebyshevSums{};
    const int directOrders = allOrders.sums.empty() ? K : directSumOrders;
    projectionSumsExactBelow(level, x, inverse.data(), padded, 2, directOrders, b.data());
    for (int m = directOrders; m < K; ++m) b[m] = allOrders.sums[m];
    const double inverseSum = b[0] * (1 + sumRounding);  // >= sum_j 1 / q_j
    std::vector<double> bError(K);
    for (int m = 0; m < K; ++m)
        bError[m] = (m < directOrders ? looseProjectionSumError(b[0], padded, m) +
                                            chebyshevRecurrenceError(m) * inverseSum
                                      : allOrders.error[m]) *
                    (1 + boundArithmetic);

    // (b) C0 = sum_j (1 - log q_j), from below, and the floor's thresholds:
    // for v below -q_j c_j, c_j = log(q_j / realmin) - 1, the floor beats the
    // tangent line. cLow_j <= c_j.
    const double logFloor = std::log(realmin);
    double c0 = 0, c0Size = 0;
    struct Threshold {
        double at, inverse, c;
    };
    std::vector<Threshold> thresholds(n);
    double cSize = 0;
    for (int j = 0; j < n; ++j) {
        const double logQ = -std::log(inverse[j]);  // log of the reference 1 / inverse_j
        c0 += 1 - logQ;
        c0Size += 1 + std::fabs(logQ);
        const double c = (logQ - logFloor) - 1;
        const double cLow = c - floorThresholdSlack * (std::fabs(logQ) + std::fabs(logFloor) + 1);
        thresholds[j] = {q[j] * cLow, inverse[j], cLow};
        cSize += std::fabs(cLow);
    }
    const double c0Low = c0 - (sumRounding + stepRounding * u) * c0Size * (1 + boundArithmetic);
    std::sort(thresholds.begin(), thresholds.end(),
              [](const Threshold &l, const Threshold &r) { return l.at < r.at; });
    std::vector<double> prefixInverse(n + 1, 0.0), prefixC(n + 1, 0.0), atValues(n);
    for (int j = 0; j < n; ++j) {
        prefixInverse[j + 1] = prefixInverse[j] + thresholds[j].inverse;
        prefixC[j + 1] = prefixC[j] + thresholds[j].c;
        atValues[j] = thresholds[j].at;
    }
    // (f) Xi(V) = sum_j max(0, V / q_j - cLow_j) >= what the floor takes from the line.
    auto floorLoss = [&](double V) {
        const int below = static_cast<int>(std::lower_bound(atValues.begin(), atValues.end(), V) -
                                           atValues.begin());
        if (below == 0) return 0.0;
        const double loss = V * prefixInverse[below] - prefixC[below];
        // Rounding of the prefix sums and of the classification at the threshold.
        return std::max(0.0, loss) +
               (sumRounding + stepRounding * u) * (V * inverseSum + cSize) * (1 + boundArithmetic);
    };

    // (c) The mixing factor g of every order is at most gHigh: the exact fit's
    // grid minimum is at most its value at any grid point, which a few points
    // of the grid bound from above (steps 5 to 7).
    constexpr int probeCount = 64;
    std::vector<double> probes(probeCount), probeMinima(K);
    for (int i = 0; i < probeCount; ++i) probes[i] = gridPoint(15 + 31 * i, nGrid);
    screenSeriesMinima(level, probes.data(), probeCount, a, K, probeMinima.data());
    const GrowthSums onGrid = growthSums(a, aError, K, gridWeight);

    // Running sums over the coefficients.
    double dot = 0, dotSize = 0, dotError = 0;  // sum a_m b_m, sum |a_m b_m|, its error
    double absSum = 0, growth = 0, drift = 0;   // S, G (W = inf), D of steps 3 to 5
    double half = 0, halfSize = 0;              // H as the exact fit sums it
    for (int k = 1; k <= K; ++k) {
        const int m = k - 1;
        const double size = std::fabs(a[m]) + aError[m];
        dot = dot + a[m] * b[m];
        dotSize += std::fabs(a[m] * b[m]);
        dotError += (aError[m] * (std::fabs(b[m]) + bError[m]) + std::fabs(a[m]) * bError[m]) *
                    (1 + stepRounding * u);
        absSum += size;
        growth += size * (0.5 * m * (m + 1.0));
        drift = (drift + aError[m]) * (1 + stepRounding * u);
        if (m == 0) {
            half = a[0];
            halfSize = std::fabs(a[0]);
        } else if (m % 2 == 0) {
            half = half - a[m] / (m + 1) / (m - 1);
            halfSize += std::fabs(a[m]) / ((m + 1.0) * (m - 1.0));
        }
        if (k < fromOrder) continue;
        if (4 * u * double(k) * k > maxOrderSquaredU) break;  // steps 4 and 5 need k^2 u small

        const double vHigh =
            probeMinima[k - 1] + (seriesError(onGrid, k) + drift) * (1 + boundArithmetic);
        const double gHigh =
            vHigh < 0 ? std::min(1.0, 1 / (1 - (vHigh + vHigh)) * (1 + correctionRounding * u))
                      : 1.0;

        // (d) The normalisation's denominator g (H - 1/2) + 1/2, from below, for
        // g in (0, gHigh]: linear in g, so positive at both ends or not used.
        const double eH = halfIntegralError(k, halfSize) + drift;
        const double eh = (halfIntegralError(k, halfSize + 1) + eH) * (1 + boundArithmetic);
        const double dAtTop = gHigh * (half - 0.5) + 0.5 - eh, dAtZero = 0.5 - eh;
        if (!(dAtTop > 0) || !(dAtZero > 0)) continue;
        const double grow = 1 + normalisationRounding * u;
        // s g and s (1 - g) / 2 at most (s g grows with g; s (1 - g) / 2 is monotone).
        const double scale = perWidth * gHigh / dAtTop * grow;
        const double constant =
            perWidth * std::max(0.5 / dAtZero, 0.5 * (1 - gHigh) / dAtTop) * grow;

        // (e) sum_j f(x_j) / q_j for f = s (g p + (1 - g) / 2): linear over
        // linear in g, so at most its larger end value.
        const double dotHigh = dot + dotError * (1 + boundArithmetic) + (k + 2) * u * dotSize;
        const double atTop = (gHigh * dotHigh + (1 - gHigh) * 0.5 * inverseSum) / dAtTop;
        const double atZero = 0.5 * inverseSum / dAtZero;
        double lineSum = perWidth * std::max(atTop, atZero) * grow;

        // (f) Every computed value differs from f by the coefficients' own rounding
        // (3u of their magnitudes) and Clenshaw's error (at W = inf: any point).
        const GrowthSums g{{0.0, absSum}, {0.0, growth}};
        const double coefficientSize = scale * absSum + constant;
        const double valueError =
            (valueRelativeRounding * u * coefficientSize + clenshawError(g, 1, scale, constant)) *
            (1 + boundArithmetic);
        lineSum += valueError * inverseSum;

        // (g) How negative a computed value can be, -v <= s (g |p| - (1 - g) / 2):
        // largest at g = gHigh; and what the floor then costs the line.
        const double negative =
            std::max(0.0, perWidth * (gHigh * absSum - 0.5 * (1 - gHigh)) / dAtTop * grow);
        const double V = (negative + valueError) * (1 + boundArithmetic);
        const double loss = floorLoss(V);

        // (h) The exact likelihood's own rounding (largest |log v| as in step 12).
        const double largest = coefficientSize + valueError;
        const double termSize = std::max(clampedTermSize, std::fabs(std::log(largest)) + 1);
        const double slop =
            likelihoodSumRounding * u * (count + likelihoodSumTerms) * count * termSize;
        const double bound = c0Low - lineSum - loss - slop;
        if (std::isfinite(bound)) lower[k] = bound - boundArithmetic * std::fabs(bound);
    }
    return lower;
}

}  // namespace pwpoly
