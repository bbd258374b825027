#include "series/chebyshev.h"

#include "kernels/level_kernels.h"

// The evaluation loops themselves are in chebyshev_bodies.h, compiled once per
// kernel level; these entries call the level's copy from its kernel table.
namespace pwpoly {

void clenshawAtPositions(KernelLevel level, const double *x, int n, const double *coefficients,
                         int order, double *out) {
    if (n <= 0) return;
    kernels::kernelsFor(level).clenshawAtMapped(x, n, coefficients, order, out);
}

void coeffsToEst2(KernelLevel level, int nPoints, int offset, const double *coefficients, int order,
                  double *out) {
    if (nPoints <= 0) return;
    double *at = out + offset;
    kernels::kernelsFor(level).clenshawOnGrid(nPoints, coefficients, order, at);
}

void coeffsToEst(KernelLevel level, int nPoints, int offset, const double *coefficients, int order,
                 double *out) {
    if (nPoints <= 0) return;
    double *at = out + offset;
    kernels::kernelsFor(level).forwardOnGrid(nPoints, coefficients, order, at);
}

void coeffsToEval2(KernelLevel level, const double *data, const IntervalNode *node, int order,
                   double *out) {
    if (node->nObs <= 0) return;
    const double *y = data + node->firstObs;
    const double *c = node->coeffs[order - 1];
    const int n = node->nObs;
    const double left = node->leftInterval, right = node->rightInterval;
    kernels::kernelsFor(level).clenshawAtObservations(y, n, left, right, c, order, out);
}

void coeffsToEval(KernelLevel level, const double *data, const IntervalNode *node, int order,
                  double *out) {
    if (node->nObs <= 0) return;
    if (order < 1) {
        // An empty sum; the table has no entry at position order - 1 to look at.
        for (int i = 0; i < node->nObs; ++i) out[i] = 0;
        return;
    }
    const double *y = data + node->firstObs;
    const double *c = node->coeffs[order - 1];
    const int n = node->nObs;
    const double left = node->leftInterval, right = node->rightInterval;
    kernels::kernelsFor(level).forwardAtObservations(y, n, left, right, c, order, out);
}

}  // namespace pwpoly
