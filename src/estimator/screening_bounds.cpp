#include "screening_bounds.h"

#include <algorithm>
#include <cmath>

#include "bound_constants.h"

namespace pwpoly {

using namespace bounds;

double chebyshevRecurrenceError(int m) { return recurrenceGrowth * u * double(m) * m; }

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
    return secondOrderMargin * u * (incrementalGrowth * g.growth[k] + (k + incrementalSizeOffset) * g.absSum[k]);
}

double seriesError(const GrowthSums &g, int k) {
    return secondOrderMargin * u * (seriesGrowth * g.growth[k] + (k + seriesSizeOffset) * g.absSum[k]);
}

double halfIntegralError(int k, double size) {
    return halfIntegralRounding * u * (k + halfIntegralTerms) * size;
}

}  // namespace pwpoly
