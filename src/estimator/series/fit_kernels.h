// Inner loops of the fast fitting path, over many observations and many
// orders at once. The projection sums are exact: they give the same bits as
// the straightforward one-order-at-a-time loop. The screening loops only
// estimate; their results are used together with error bounds. Each runs at
// the kernel level its caller passes (kernel_level.h).
#ifndef PWPOLY_ESTIMATOR_FIT_KERNELS_H
#define PWPOLY_ESTIMATOR_FIT_KERNELS_H

#include <cstdint>

#include "kernels/kernel_level.h"

namespace pwpoly {

// sums[m] = (((0 + w[0]*T_m(x[0])) + w[1]*T_m(x[1])) + ...) for m = 0 .. K-1,
// each term and each addition rounded in that order, with T_0 = 1, T_1 = x and
// T_(m+1) = (x + x)*T_m - T_(m-1). w[j] = 0 stands for an observation that is
// left out of the sums (exactly: adding a zero product never changes a sum).
void projectionSums(KernelLevel level, const double *x, const double *w, int n, int K,
                    double *sums);

// The same sums with only orders below exactOrders (rounded up to a whole
// group) exact; the higher ones are summed in any order, within
// looseProjectionSumError (bounds/screening_bounds.h) of the exact ones.
// For w >= 0 and x in [-1, 1]. Returns how many leading orders are exact.
int projectionSumsExactBelow(KernelLevel level, const double *x, const double *w, int n,
                             int exactOrders, int K, double *sums);

// The sums of projectionSumsExactBelow with exactOrders 2 (orders 0 and 1
// exact), and with them secondSums[m] = sum_j v[j] * T_m(x[j]) for the second
// weights v >= 0, each within looseProjectionSumError (of the v's sum) of
// the exact sum: one pass of the recurrence serves both weights.
void projectionSumsTwoWeights(KernelLevel level, const double *x, const double *w, const double *v,
                              int n, int K, double *sums, double *secondSums);

// projectionSumsTwoWeights with v[j] = 1 for the first `count` of the n
// points and 0 for the rest (the padding), without an array of them: the
// unit sums are plain additions.
void projectionSumsWithUnitSums(KernelLevel level, const double *x, const double *w, int count,
                                int n, int K, double *sums, double *unitSums);

// Per-order accumulators of the screening passes, one lane per vector slot.
struct ScreenLanes {
    double value[4];
};

// projectionSumsWithUnitSums's first sums (orders 0 and 1 exact, the rest
// loose) for n points and, from the same pass, the sums of T_m(x_j) over
// each of B blocks of consecutive points, block b holding x[start[b]] ..
// x[start[b + 1] - 1]: sums[m] and blockSums[m * B + b], m < K
// (block_sums_body.h says how far each lies from the exact real sum).
void projectionSumsWithBlockSums(KernelLevel level, const double *x, const double *w, int n, int K,
                                 const int *start, int B, double *sums, double *blockSums);

// Grid screening: for k = 1 .. K, minima[k-1] = min over i of the incremental
// series P_k(x[i]) = P_(k-1)(x[i]) + a[k-1]*T_(k-1)(x[i]), P_0 = 0.
void screenSeriesMinima(KernelLevel level, const double *x, int n, const double *a, int K,
                        double *minima);

// Observation screening. For each order k = 1 .. K and each point, with the
// incremental series P_k as above, y = max(P_k + shift[k-1], floor[k-1]);
// accumulates logSum[k-1] += sum of ln y (computed as a product of mantissas
// plus an exponent sum) and, for the orders k <= minimaOrders, minY[k-1] =
// min(minY[k-1], min y); the other minY mean nothing. The caller chooses a, shift and floor so that
// every y lies in [2^-61, 2^2]; logSum and minY must be initialised.
void screenObservations(KernelLevel level, const double *x, int n, const double *a,
                        const double *shift, const double *floor, int K, int minimaOrders,
                        double *logSum, double *minY);

}  // namespace pwpoly

#endif
