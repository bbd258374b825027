#include "fit/exact_order_fit.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "common/constants.h"
#include "fit/repeated_subtraction.h"
#include "series/chebyshev.h"

namespace pwpoly {
namespace {

// Below this many observations the plain loop costs less than the jumps.
constexpr int repeatedSubtractionFrom = 256;

bool positionsAreFinite(const double *data, const IntervalNode *node, const double *positions) {
    for (int j = 0; j < node->nObs; ++j) {
        const double x = positions ? positions[j]
                                   : mappedPoint(data[node->firstObs + j], node->leftInterval,
                                                 node->rightInterval);
        if (!std::isfinite(x)) return false;
    }
    return true;
}

// Tied observations (rounded data) share their fitted value and its
// logarithm to the bit: a run of equal positions is evaluated once and its
// logarithm subtracted once per observation, in the loop's own order. Worth
// it only where runs are long; returns false (nothing done) where more than
// half the observations start a run.
bool likelihoodOverRuns(KernelLevel level, const double *x, int n, const double *c, int k,
                        double &likelihood) {
    if (n < 2) return false;
    const auto sameBits = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    int runs = 1;
    for (int j = 1; j < n && 2 * runs <= n; ++j) runs += !sameBits(x[j], x[j - 1]);
    if (2 * runs > n) return false;
    std::unique_ptr<double[]> values(new double[static_cast<size_t>(runs)]);
    std::unique_ptr<double[]> fitted(new double[static_cast<size_t>(runs)]);
    std::unique_ptr<int[]> runEnd(new int[static_cast<size_t>(runs)]);
    int r = 0;
    values[0] = x[0];
    for (int j = 1; j < n; ++j) {
        if (sameBits(x[j], x[j - 1])) continue;
        runEnd[r++] = j;
        values[r] = x[j];
    }
    runEnd[r] = n;
    clenshawAtPositions(level, values.get(), runs, c, k, fitted.get());
    likelihood = 0;
    for (int i = 0, j = 0; i < runs; ++i) {
        double v = fitted[i];
        if (v < realmin) v = realmin;
        const double term = std::log(v);
        for (; j < runEnd[i]; ++j) likelihood = likelihood - term;
    }
    return true;
}

}  // namespace

void fitOrderExactly(KernelLevel level, IntervalNode *node, const double *data,
                     const double *rawProjections, int k, bool positiveOnGrid,
                     const double *positions) {
    const int n = node->nObs;
    const double L = node->leftInterval, R = node->rightInterval;
    double *c = new double[k];
    node->coeffs[k - 1] = c;
    for (int j = 0; j < k; ++j) c[j] = rawProjections[j];

    double vMin = realmax;
    if (k == 1) {
        // Clenshaw of order 1 is x * 0 - 0 + c0 = c0 at every (finite) grid point.
        if (!(c[0] > vMin)) vMin = c[0];
    } else if (k == 2 && std::isfinite(c[0]) && std::isfinite(c[1])) {
        // Clenshaw of order 2 is fl(fl(x c1) + c0) (the terms with b1 = b2 = 0
        // drop out exactly), monotone in x, and the grid points ascend: the
        // grid's minimum is at one of its two ends. A NaN or infinite
        // coefficient could give NaN values, which the search treats apart.
        if (!positiveOnGrid) {
            const double ends[2] = {gridPoint(0, nGrid), gridPoint(nGrid - 1, nGrid)};
            double values[2];
            clenshawAtPositions(level, ends, 2, c, k, values);
            for (double v : values)
                if (!(v > vMin)) vMin = v;
        }
    } else if (!positiveOnGrid) {
        std::unique_ptr<double[]> gridValues(new double[nGrid]);
        coeffsToEst2(level, nGrid, 0, c, k, gridValues.get());
        for (int i = 0; i < nGrid; ++i)
            if (!(gridValues[i] > vMin)) vMin = gridValues[i];
    }

    if (vMin < 0) {
        const double g = 1 / (1 - (vMin + vMin));
        for (int j = 0; j < k; ++j) c[j] = c[j] * g;
        c[0] = c[0] + (1 - g) * 0.5;
    }

    // Half the integral over [-1, 1]: T_j integrates to 2 / (1 - j^2) for even j.
    double h = c[0];
    for (int j = 2; j <= k - 1; j += 2) h = h - c[j] / (j + 1) / (j - 1);
    if (h > 0) {
        const double s = n / h / (R - L);
        for (int j = 0; j < k; ++j) c[j] = c[j] * s;
    }

    double likelihood = 0;
    if (k == 1 && positionsAreFinite(data, node, positions)) {
        // Order 1 is c0 at every finite position (x * 0 - 0 + c0; a zero's sign
        // is lost to the floor): the same logarithm subtracted n times.
        double v = c[0];
        if (v < realmin) v = realmin;
        const double term = std::log(v);
        if (n > repeatedSubtractionFrom) {
            likelihood = repeatedSubtraction(term, n);
        } else {
            for (int j = 0; j < n; ++j) likelihood = likelihood - term;
        }
    } else if (positions && likelihoodOverRuns(level, positions, n, c, k, likelihood)) {
        // (Tied observations scored once per value.)
    } else {
        std::unique_ptr<double[]> fitted(new double[static_cast<size_t>(n)]);
        if (positions)
            clenshawAtPositions(level, positions, n, c, k, fitted.get());
        else
            coeffsToEval2(level, data, node, k, fitted.get());
        for (int j = 0; j < n; ++j) {
            double v = fitted[j];
            if (v < realmin) v = realmin;
            likelihood = likelihood - std::log(v);
        }
    }
    node->likelihoods[k - 1] = likelihood;
}

}  // namespace pwpoly
