#include "straightforward_fits.h"

#include <cmath>
#include <vector>

#include "common/constants.h"
#include "series/chebyshev.h"
#include "straightforward_chebyshev.h"

namespace pwpoly::oracle {
namespace {

// The constant fit n / (R - L): the only order of a node with at most one
// observation or under a limit of one order.
void fitSingleOrder(IntervalNode *node) {
    const int n = node->nObs;
    double *c = new double[1];
    node->coeffs[0] = c;
    c[0] = n / (node->rightInterval - node->leftInterval);
    // (+inf) * 0 for an empty node: NaN on purpose, so the pruning never picks it.
    node->likelihoods[0] = -std::log(c[0]) * n;
}

// Raw Chebyshev projections a_0 .. a_(K-1) of the node's observations with
// weight (1 - x^2)^(-1/2); order k's array holds the first k of them.
void projectObservations(IntervalNode *node, const double *data, int K) {
    const int n = node->nObs;
    const double L = node->leftInterval, R = node->rightInterval;
    std::vector<double> x(n), tCur(n, 1.0), tPrev(n, 0.0), tNext(n, 0.0);
    for (int j = 0; j < n; ++j) x[j] = mappedPoint(data[node->firstObs + j], L, R);

    for (int k = 1; k <= K; ++k) {
        const int m = k - 1;
        double *c = new double[k];
        node->coeffs[k - 1] = c;
        for (int i = 0; i < k - 1; ++i) c[i] = node->coeffs[k - 2][i];
        c[m] = 0;
        for (int j = 0; j < n; ++j) {
            const double s = std::pow(x[j], 2);
            if (s == 1) continue;  // an observation at an end: infinite weight
            const double w = std::pow(1 - s, -0.5);
            c[m] = c[m] + w * tCur[j];
        }
        c[m] = c[m] * ((2 / PI) / n);
        if (k == 1) {
            c[0] = c[0] * 0.5;
            for (int j = 0; j < n; ++j) tNext[j] = x[j];
        } else {
            for (int j = 0; j < n; ++j) tNext[j] = (x[j] + x[j]) * tCur[j] - tPrev[j];
        }
        tPrev.swap(tCur);
        tCur.swap(tNext);
    }
}

// Mixes order k's raw series with the uniform density until its grid minimum
// is 0, scales it to integrate to n, and scores it at the observations.
void correctNormaliseAndScore(IntervalNode *node, const double *data, int k,
                              std::vector<double> &gridValues, std::vector<double> &fitted) {
    const int n = node->nObs;
    const double L = node->leftInterval, R = node->rightInterval;
    double *c = node->coeffs[k - 1];

    oracle::coeffsToEst2(nGrid, 0, c, k, gridValues.data());
    double vMin = realmax;
    for (int i = 0; i < nGrid; ++i)
        if (!(gridValues[i] > vMin)) vMin = gridValues[i];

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

    oracle::coeffsToEval2(data, node, k, fitted.data());
    double likelihood = 0;
    for (int j = 0; j < n; ++j) {
        double v = fitted[j];
        if (v < realmin) v = realmin;
        likelihood = likelihood - std::log(v);
    }
    node->likelihoods[k - 1] = likelihood;
}

}  // namespace

void fitPolysOnTree(IntervalNode *node, int maxPolyOrder, const double *data) {
    int K = node->nObs < maxPolyOrder ? node->nObs : maxPolyOrder;
    if (K <= 0) K = 1;
    node->maxPolyOrder = K;
    node->likelihoods = new double[K];
    node->coeffs = new double *[K]();

    if (K == 1) {
        fitSingleOrder(node);
    } else {
        projectObservations(node, data, K);
        std::vector<double> gridValues(nGrid), fitted(node->nObs);
        for (int k = 1; k <= K; ++k) correctNormaliseAndScore(node, data, k, gridValues, fitted);
    }

    if (node->leftChild) oracle::fitPolysOnTree(node->leftChild, maxPolyOrder, data);
    if (node->rightChild) oracle::fitPolysOnTree(node->rightChild, maxPolyOrder, data);
}

}  // namespace pwpoly::oracle
