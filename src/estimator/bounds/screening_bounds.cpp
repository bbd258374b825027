#include "bounds/screening_bounds.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "bounds/bound_constants.h"

namespace pwpoly {

using namespace bounds;

std::vector<double> weightedRecurrenceErrors(const double *x, const double *w, int n, int K) {
    std::vector<double> error(K > 0 ? K : 0, 0.0);
    if (K < 2) return error;
    // Each point moves from m^2 w_j to m w_j W_j at the first m above W_j:
    // d <= 1 - x_j^2 (step 1b), so W_j = 1 / sqrt(d), raised for its own
    // rounding, is at least 1 / sqrt(1 - x_j^2). Gathered by that m, so that
    // the sweep needs no sort.
    std::vector<double> weightedFrom(K, 0.0), weightFrom(K, 0.0);
    double totalWeight = 0;
    for (int j = 0; j < n; ++j) {
        if (!(w[j] > 0)) continue;
        totalWeight += w[j];
        const double s = x[j] * x[j];
        const double d = (1 - s) * (1 - 2 * u) - 2 * u;
        if (!(d > 0)) continue;  // W_j infinite: m^2 w_j for every m
        const double W = 1 / std::sqrt(d) * (1 + 4 * u);
        if (!(W < K - 1)) continue;                            // no m < K is above it
        const int from = static_cast<int>(std::floor(W)) + 1;  // the least m > W
        weightedFrom[from] += w[j] * W;
        weightFrom[from] += w[j];
    }
    // Every weight passes through at most n + K roundings (its bucket, then
    // the running sums), which the sums' factor covers.
    const double sumRounding = 1 + summationFactor * u * (double(n) + double(K) + 2);
    double belowWeighted = 0, above = totalWeight;
    for (int m = 1; m < K; ++m) {
        belowWeighted += weightedFrom[m];
        above -= weightFrom[m];
        // The running subtraction rounds relative to the whole weight: that
        // share of it is added back.
        const double aboveHigh = std::max(0.0, above) + (sumRounding - 1) * 2 * totalWeight;
        error[m] = recurrenceGrowth * u *
                   (double(m) * belowWeighted * sumRounding + double(m) * m * aboveHigh) *
                   (1 + boundArithmetic);
    }
    return error;
}

GrowthSums growthSums(const double *a, const double *aError, int K, double W) {
    GrowthSums g{std::vector<double>(K + 1, 0.0), std::vector<double>(K + 1, 0.0)};
    for (int m = 0; m < K; ++m) {
        const double spread = std::min(0.5 * m * (m + 1.0), m * W);
        const double size = std::fabs(a[m]) + aError[m];
        g.absSum[m + 1] = g.absSum[m] + size;
        g.growth[m + 1] = g.growth[m] + size * spread;
    }
    return g;
}

}  // namespace pwpoly
