// Evaluation of Chebyshev series.
//
// The series convention, used by every array of coefficients in the
// estimator: an order-k series is the k doubles c0, ..., c(k-1) and stands for
//
//     p(x) = c0*T0(x) + c1*T1(x) + ... + c(k-1)*T(k-1)(x),   x in [-1, 1],
//
// with T0 = 1, T1 = x, T(j+1) = 2x*Tj - T(j-1), and c0 at full weight (no
// evaluation halves it). The order is always passed beside the array.
//
// The routines ending in 2 use Clenshaw's backward recurrence; the others sum
// the terms in ascending order with the forward three-term recurrence. Each
// runs at the kernel level it is given (kernel_level.h); every level gives
// the same bits.
#ifndef PWPOLY_ESTIMATOR_CHEBYSHEV_H
#define PWPOLY_ESTIMATOR_CHEBYSHEV_H

#include "common/positions.h"
#include "kernels/kernel_level.h"
#include "tree/interval_tree.h"

namespace pwpoly {

// Evaluates the series on the grid x_i = (i / nPoints) * 2 - 1,
// i = 0 .. nPoints-1, and writes out[offset + i]. Nothing for nPoints <= 0.
void coeffsToEst2(KernelLevel level, int nPoints, int offset, const double *coefficients, int order,
                  double *out);
void coeffsToEst(KernelLevel level, int nPoints, int offset, const double *coefficients, int order,
                 double *out);

// Evaluates the node's order-`order` fit at its own observations, each mapped
// from [leftInterval, rightInterval] onto [-1, 1], and writes out[0 .. nObs-1].
void coeffsToEval2(KernelLevel level, const double *data, const IntervalNode *node, int order,
                   double *out);
void coeffsToEval(KernelLevel level, const double *data, const IntervalNode *node, int order,
                  double *out);

// Clenshaw's recurrence at positions already mapped (by mappedPoint, so the
// values equal coeffsToEval2's bit for bit), writing out[0 .. n-1].
void clenshawAtPositions(KernelLevel level, const double *x, int n, const double *coefficients,
                         int order, double *out);

}  // namespace pwpoly

#endif
