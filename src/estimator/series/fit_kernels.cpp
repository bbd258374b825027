#include "series/fit_kernels.h"

#include "kernels/level_kernels.h"

namespace pwpoly {

int projectionSumsExactBelow(KernelLevel level, const double *x, const double *w, int n,
                             int exactOrders, int K, double *sums) {
    switch (level) {
        case KernelLevel::Avx2Fma:
            return kernels::projectionSums<KernelLevel::Avx2Fma>(x, w, n, exactOrders, K, sums);
        case KernelLevel::Avx2:
            return kernels::projectionSums<KernelLevel::Avx2>(x, w, n, exactOrders, K, sums);
        default:
            return kernels::projectionSums<KernelLevel::Baseline>(x, w, n, exactOrders, K, sums);
    }
}

void projectionSumsTwoWeights(KernelLevel level, const double *x, const double *w, const double *v,
                              int n, int K, double *sums, double *secondSums) {
    switch (level) {
        case KernelLevel::Avx2Fma:
            return kernels::projectionSumsTwoWeights<KernelLevel::Avx2Fma>(x, w, v, n, K, sums,
                                                                           secondSums);
        case KernelLevel::Avx2:
            return kernels::projectionSumsTwoWeights<KernelLevel::Avx2>(x, w, v, n, K, sums,
                                                                        secondSums);
        default:
            return kernels::projectionSumsTwoWeights<KernelLevel::Baseline>(x, w, v, n, K, sums,
                                                                            secondSums);
    }
}

void projectionSumsWithUnitSums(KernelLevel level, const double *x, const double *w, int count,
                                int n, int K, double *sums, double *unitSums) {
    switch (level) {
        case KernelLevel::Avx2Fma:
            return kernels::projectionSumsWithUnitSums<KernelLevel::Avx2Fma>(x, w, count, n, K,
                                                                             sums, unitSums);
        case KernelLevel::Avx2:
            return kernels::projectionSumsWithUnitSums<KernelLevel::Avx2>(x, w, count, n, K, sums,
                                                                          unitSums);
        default:
            return kernels::projectionSumsWithUnitSums<KernelLevel::Baseline>(x, w, count, n, K,
                                                                              sums, unitSums);
    }
}

void projectionSums(KernelLevel level, const double *x, const double *w, int n, int K,
                    double *sums) {
    projectionSumsExactBelow(level, x, w, n, K, K, sums);
}

void projectionSumsWithBlockSums(KernelLevel level, const double *x, const double *w, int n, int K,
                                 const int *start, int B, double *sums, double *blockSums) {
    switch (level) {
        case KernelLevel::Avx2Fma:
            return kernels::projectionSumsWithBlockSums<KernelLevel::Avx2Fma>(x, w, n, K, start, B,
                                                                              sums, blockSums);
        case KernelLevel::Avx2:
            return kernels::projectionSumsWithBlockSums<KernelLevel::Avx2>(x, w, n, K, start, B,
                                                                           sums, blockSums);
        default:
            return kernels::projectionSumsWithBlockSums<KernelLevel::Baseline>(x, w, n, K, start, B,
                                                                               sums, blockSums);
    }
}

void screenSeriesMinima(KernelLevel level, const double *x, int n, const double *a, int K,
                        double *minima) {
    switch (level) {
        case KernelLevel::Avx2Fma:
            return kernels::screenSeriesMinima<KernelLevel::Avx2Fma>(x, n, a, K, minima);
        case KernelLevel::Avx2:
            return kernels::screenSeriesMinima<KernelLevel::Avx2>(x, n, a, K, minima);
        default:
            return kernels::screenSeriesMinima<KernelLevel::Baseline>(x, n, a, K, minima);
    }
}

void screenObservations(KernelLevel level, const double *x, int n, const double *a,
                        const double *shift, const double *floor, int K, int minimaOrders,
                        double *logSum, double *minY) {
    switch (level) {
        case KernelLevel::Avx2Fma:
            return kernels::screenObservations<KernelLevel::Avx2Fma>(x, n, a, shift, floor, K,
                                                                     minimaOrders, logSum, minY);
        case KernelLevel::Avx2:
            return kernels::screenObservations<KernelLevel::Avx2>(x, n, a, shift, floor, K,
                                                                  minimaOrders, logSum, minY);
        default:
            return kernels::screenObservations<KernelLevel::Baseline>(x, n, a, shift, floor, K,
                                                                      minimaOrders, logSum, minY);
    }
}

}  // namespace pwpoly
