#include "series/chebyshev.h"

#include "kernels/level_kernels.h"

// The evaluation loops themselves are in chebyshev_bodies.h, compiled once per
// kernel level; these entries pick the level's copy.
namespace pwpoly {

void clenshawAtPositions(KernelLevel level, const double *x, int n, const double *coefficients,
                         int order, double *out) {
    if (n <= 0) return;
    switch (level) {
        case KernelLevel::Avx2Fma:
            return kernels::clenshawAtMapped<KernelLevel::Avx2Fma>(x, n, coefficients, order, out);
        case KernelLevel::Avx2:
            return kernels::clenshawAtMapped<KernelLevel::Avx2>(x, n, coefficients, order, out);
        default:
            return kernels::clenshawAtMapped<KernelLevel::Baseline>(x, n, coefficients, order, out);
    }
}

void coeffsToEst2(KernelLevel level, int nPoints, int offset, const double *coefficients, int order,
                  double *out) {
    if (nPoints <= 0) return;
    double *at = out + offset;
    switch (level) {
        case KernelLevel::Avx2Fma:
            return kernels::clenshawOnGrid<KernelLevel::Avx2Fma>(nPoints, coefficients, order, at);
        case KernelLevel::Avx2:
            return kernels::clenshawOnGrid<KernelLevel::Avx2>(nPoints, coefficients, order, at);
        default:
            return kernels::clenshawOnGrid<KernelLevel::Baseline>(nPoints, coefficients, order, at);
    }
}

void coeffsToEst(KernelLevel level, int nPoints, int offset, const double *coefficients, int order,
                 double *out) {
    if (nPoints <= 0) return;
    double *at = out + offset;
    switch (level) {
        case KernelLevel::Avx2Fma:
            return kernels::forwardOnGrid<KernelLevel::Avx2Fma>(nPoints, coefficients, order, at);
        case KernelLevel::Avx2:
            return kernels::forwardOnGrid<KernelLevel::Avx2>(nPoints, coefficients, order, at);
        default:
            return kernels::forwardOnGrid<KernelLevel::Baseline>(nPoints, coefficients, order, at);
    }
}

void coeffsToEval2(KernelLevel level, const double *data, const IntervalNode *node, int order,
                   double *out) {
    if (node->nObs <= 0) return;
    const double *y = data + node->firstObs;
    const double *c = node->coeffs[order - 1];
    const int n = node->nObs;
    const double left = node->leftInterval, right = node->rightInterval;
    switch (level) {
        case KernelLevel::Avx2Fma:
            return kernels::clenshawAtObservations<KernelLevel::Avx2Fma>(y, n, left, right, c,
                                                                         order, out);
        case KernelLevel::Avx2:
            return kernels::clenshawAtObservations<KernelLevel::Avx2>(y, n, left, right, c, order,
                                                                      out);
        default:
            return kernels::clenshawAtObservations<KernelLevel::Baseline>(y, n, left, right, c,
                                                                          order, out);
    }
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
    switch (level) {
        case KernelLevel::Avx2Fma:
            return kernels::forwardAtObservations<KernelLevel::Avx2Fma>(y, n, left, right, c, order,
                                                                        out);
        case KernelLevel::Avx2:
            return kernels::forwardAtObservations<KernelLevel::Avx2>(y, n, left, right, c, order,
                                                                     out);
        default:
            return kernels::forwardAtObservations<KernelLevel::Baseline>(y, n, left, right, c,
                                                                         order, out);
    }
}

}  // namespace pwpoly
