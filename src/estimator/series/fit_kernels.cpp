#include "series/fit_kernels.h"

#include "kernels/level_kernels.h"

namespace pwpoly {

int projectionSumsExactBelow(KernelLevel level, const double *x, const double *w, int n,
                             int exactOrders, int K, double *sums) {
    return kernels::kernelsFor(level).projectionSums(x, w, n, exactOrders, K, sums);
}

void projectionSumsTwoWeights(KernelLevel level, const double *x, const double *w, const double *v,
                              int n, int K, double *sums, double *secondSums) {
    kernels::kernelsFor(level).projectionSumsTwoWeights(x, w, v, n, K, sums, secondSums);
}

void projectionSumsWithUnitSums(KernelLevel level, const double *x, const double *w, int count,
                                int n, int K, double *sums, double *unitSums) {
    kernels::kernelsFor(level).projectionSumsWithUnitSums(x, w, count, n, K, sums, unitSums);
}

void projectionSums(KernelLevel level, const double *x, const double *w, int n, int K,
                    double *sums) {
    projectionSumsExactBelow(level, x, w, n, K, K, sums);
}

void projectionSumsWithBlockSums(KernelLevel level, const double *x, const double *w, int n, int K,
                                 const int *start, int B, double *sums, double *blockSums) {
    kernels::kernelsFor(level).projectionSumsWithBlockSums(x, w, n, K, start, B, sums, blockSums);
}

void screenSeriesMinima(KernelLevel level, const double *x, int n, const double *a, int K,
                        double *minima) {
    kernels::kernelsFor(level).screenSeriesMinima(x, n, a, K, minima);
}

void screenObservations(KernelLevel level, const double *x, int n, const double *a,
                        const double *shift, const double *floor, int K, int minimaOrders,
                        double *logSum, double *minY) {
    kernels::kernelsFor(level).screenObservations(x, n, a, shift, floor, K, minimaOrders, logSum,
                                                  minY);
}

}  // namespace pwpoly
