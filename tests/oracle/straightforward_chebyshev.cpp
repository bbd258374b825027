// The evaluators in their straightforward form: one recurrence step for all
// points at a time, positions and terms in working arrays.
#include "series/chebyshev.h"

#include <cstddef>
#include <vector>

namespace pwpoly::oracle {
namespace {

// Clenshaw's recurrence over n points at once: one recurrence step for all
// points before the next, positions and terms kept per point.
void clenshaw(const std::vector<double> &x, const double *c, int order, double *out) {
    const std::size_t n = x.size();
    std::vector<double> b(n, 0.0), b1(n, 0.0), b2(n, 0.0);
    for (int r = order - 1; r >= 1; --r) {
        for (std::size_t i = 0; i < n; ++i) {
            b[i] = (x[i] + x[i]) * b1[i] - b2[i] + c[r];
            b2[i] = b1[i];
            b1[i] = b[i];
        }
    }
    for (std::size_t i = 0; i < n; ++i) out[i] = x[i] * b[i] - b2[i] + c[0];
}

// Forward recurrence: the terms summed in ascending order, starting from 0.
void forward(const std::vector<double> &x, const double *c, int order, double *out) {
    const std::size_t n = x.size();
    std::vector<double> t(n, 1.0), tPrev(n, 0.0), tNext(n, 0.0);
    for (std::size_t i = 0; i < n; ++i) out[i] = 0;
    for (int k = 0; k < order; ++k) {
        for (std::size_t i = 0; i < n; ++i) out[i] = t[i] * c[k] + out[i];
        for (std::size_t i = 0; i < n; ++i) {
            tNext[i] = (k == 0) ? x[i] : (x[i] + x[i]) * t[i] - tPrev[i];
            tPrev[i] = t[i];
            t[i] = tNext[i];
        }
    }
}

std::vector<double> gridPositions(int nPoints) {
    std::vector<double> x(static_cast<std::size_t>(nPoints));
    for (int i = 0; i < nPoints; ++i) x[static_cast<std::size_t>(i)] = gridPoint(i, nPoints);
    return x;
}

std::vector<double> observationPositions(const double *data, const IntervalNode *node) {
    std::vector<double> x(static_cast<std::size_t>(node->nObs));
    for (int i = 0; i < node->nObs; ++i)
        x[static_cast<std::size_t>(i)] =
            mappedPoint(data[node->firstObs + i], node->leftInterval, node->rightInterval);
    return x;
}

}  // namespace

void coeffsToEst2(int nPoints, int offset, const double *coefficients, int order, double *out) {
    if (nPoints <= 0) return;
    clenshaw(gridPositions(nPoints), coefficients, order, out + offset);
}

void coeffsToEst(int nPoints, int offset, const double *coefficients, int order, double *out) {
    if (nPoints <= 0) return;
    forward(gridPositions(nPoints), coefficients, order, out + offset);
}

void coeffsToEval2(const double *data, const IntervalNode *node, int order, double *out) {
    if (node->nObs <= 0) return;
    clenshaw(observationPositions(data, node), node->coeffs[order - 1], order, out);
}

void coeffsToEval(const double *data, const IntervalNode *node, int order, double *out) {
    if (node->nObs <= 0) return;
    if (order < 1) {
        for (int i = 0; i < node->nObs; ++i) out[i] = 0;
        return;
    }
    forward(observationPositions(data, node), node->coeffs[order - 1], order, out);
}

}  // namespace pwpoly::oracle
