#include "screening_bounds.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "bound_constants.h"

namespace pwpoly {

using namespace bounds;

double chebyshevRecurrenceError(int m) { return recurrenceGrowth * u * double(m) * m; }

double scaledCoefficientError(double scale, double sumError, double a) {
    return (scale * sumError + scalingRounding * u * std::fabs(a)) * (1 + boundArithmetic);
}

std::vector<double> weightedRecurrenceErrors(const double *x, const double *w, int n, int K) {
    const double inf = std::numeric_limits<double>::infinity();
    // (W_j, w_j) by W_j: d <= 1 - x_j^2 (step 1b), so W_j = 1 / sqrt(d), raised
    // for its own rounding, is at least 1 / sqrt(1 - x_j^2).
    std::vector<std::pair<double, double>> points;
    points.reserve(n);
    for (int j = 0; j < n; ++j) {
        if (!(w[j] > 0)) continue;
        const double s = x[j] * x[j];
        const double d = (1 - s) * (1 - 2 * u) - 2 * u;
        points.push_back({d > 0 ? 1 / std::sqrt(d) * (1 + 4 * u) : inf, w[j]});
    }
    std::sort(points.begin(), points.end());
    // Sweep m upwards: the points with W_j < m contribute m w_j W_j, the rest m^2 w_j.
    double belowWeighted = 0, above = 0;
    for (const auto &p : points) above += p.second;
    const double totalWeight = above;
    const double sumRounding = 1 + summationFactor * u * (double(points.size()) + 2);
    std::vector<double> error(K, 0.0);
    size_t next = 0;
    for (int m = 1; m < K; ++m) {
        while (next < points.size() && points[next].first < m) {
            belowWeighted += points[next].second * points[next].first;
            above -= points[next].second;
            ++next;
        }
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

double clenshawError(const GrowthSums &g, int k, double scale, double constant) {
    return secondOrderMargin * u *
           (clenshawGrowth * scale * g.growth[k] + clenshawSize * (scale * g.absSum[k] + constant));
}

double incrementalSeriesError(const GrowthSums &g, int k) {
    return secondOrderMargin * u *
           (incrementalGrowth * g.growth[k] + (k + incrementalSizeOffset) * g.absSum[k]);
}

double seriesError(const GrowthSums &g, int k) {
    return secondOrderMargin * u *
           (seriesGrowth * g.growth[k] + (k + seriesSizeOffset) * g.absSum[k]);
}

double halfIntegralError(int k, double size) {
    return halfIntegralRounding * u * (k + halfIntegralTerms) * size;
}

}  // namespace pwpoly
