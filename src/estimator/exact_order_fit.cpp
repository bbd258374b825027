/*
 * Fits one polynomial order to a node: copies the raw projections into a new coefficient array,
 * corrects it in place to be non-negative on the grid, scales it to integrate to the node's count,
 * and stores the negative log-likelihood.
 */
#include "exact_order_fit.h"

#include <cmath>
#include <vector>

#include "chebyshev.h"
#include "constants.h"

namespace pwpoly {

void fitOrderExactly(IntervalNode *node, const double *data, const double *rawProjections, int k) {
    const int n = node->nObs;
    const double L = node->leftInterval, R = node->rightInterval;
    double *c = new double[k];
    node->coeffs[k - 1] = c;
    for (int j = 0; j < k; ++j) c[j] = rawProjections[j];

    std::vector<double> gridValues(nGrid);
    coeffsToEst2(nGrid, 0, c, k, gridValues.data());
    double vMin = realmax;
    for (int i = 0; i < nGrid; ++i)
        if (!(gridValues[i] > vMin)) vMin = gridValues[i];

    if (vMin < 0) {
        // Blends the fit with the constant 0.5 so its grid minimum becomes zero: vMin = -0.5 gives
        // g = 0.5, and -0.25 + 0.25 = 0.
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

    std::vector<double> fitted(static_cast<size_t>(n));
    coeffsToEval2(data, node, k, fitted.data());
    double likelihood = 0;
    for (int j = 0; j < n; ++j) {
        double v = fitted[j];
        // The floor keeps the logarithm finite where the fit is zero or negative between grid
        // points; a NaN passes through.
        if (v < realmin) v = realmin;
        likelihood = likelihood - std::log(v);
    }
    node->likelihoods[k - 1] = likelihood;
}

}  // namespace pwpoly
