// The fast path's loose sums and screening loops compiled for processors with
// fused multiply-add (and AVX2), chosen at run time. Same contracts as the
// kernels of fit_kernels.h; only the rounding inside the error bounds differs.
#ifndef PWPOLY_ESTIMATOR_FUSED_KERNELS_H
#define PWPOLY_ESTIMATOR_FUSED_KERNELS_H

namespace pwpoly {

// True when this build has the fused kernels and the processor runs them.
bool fusedKernelsAvailable();

int projectionSumsFused(const double *x, const double *w, int n, int exactOrders, int K,
                        double *sums);
void screenSeriesMinimaFused(const double *x, int n, const double *a, int K, double *minima);
void screenObservationsFused(const double *x, int n, const double *a, const double *shift,
                             const double *floor, int K, int minimaOrders, double *logSum,
                             double *minY);

}  // namespace pwpoly

#endif
