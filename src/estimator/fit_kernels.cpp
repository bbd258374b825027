#include "fit_kernels.h"

#include "bound_constants.h"
#include "fused_kernels.h"
#include "kernel_bodies.h"
#include "screening_bounds.h"

namespace pwpoly {
namespace {

using kernels::PlainOps;

PWPOLY_KERNEL
int projectionSumsPlain(const double *x, const double *w, int n, int exactOrders, int K,
                        double *sums) {
    return kernels::projectionSumsBody<PlainOps>(x, w, n, exactOrders, K, sums);
}

PWPOLY_KERNEL
void screenSeriesMinimaPlain(const double *x, int n, const double *a, int K, double *minima) {
    kernels::screenSeriesMinimaBody<PlainOps>(x, n, a, K, minima);
}

PWPOLY_KERNEL
void screenObservationsPlain(const double *x, int n, const double *a, const double *shift,
                             const double *floor, int K, int minimaOrders, double *logSum,
                             double *minY) {
    kernels::screenObservationsBody<PlainOps>(x, n, a, shift, floor, K, minimaOrders, logSum,
                                              minY);
}

}  // namespace

int projectionSumsExactBelow(const double *x, const double *w, int n, int exactOrders, int K,
                             double *sums) {
    if (fusedKernelsAvailable()) return projectionSumsFused(x, w, n, exactOrders, K, sums);
    return projectionSumsPlain(x, w, n, exactOrders, K, sums);
}

void projectionSums(const double *x, const double *w, int n, int K, double *sums) {
    projectionSumsExactBelow(x, w, n, K, K, sums);
}

double looseProjectionSumError(double weightSum, int n, int m) {
    // Steps 1 and 2 of screening_bounds.md: any order of summation is within
    // summationFactor n u of the sum of |terms| from the exact sum, for both
    // the loose and the sequential sums (both add the same Chebyshev values; a
    // fused addition only rounds less); a computed Chebyshev value at a point
    // of [-1, 1] is within recurrenceGrowth u m^2 (8 u m^2) of its exact value,
    // whose size is at most 1.
    using namespace bounds;
    const double terms = weightSum * (1 + summationFactor * n * u) *
                         (1 + chebyshevRecurrenceError(m)) * (1 + stepRounding * u);
    return summationFactor * u * n * terms;
}

void screenSeriesMinima(const double *x, int n, const double *a, int K, double *minima) {
    if (fusedKernelsAvailable()) return screenSeriesMinimaFused(x, n, a, K, minima);
    screenSeriesMinimaPlain(x, n, a, K, minima);
}

void screenObservations(const double *x, int n, const double *a, const double *shift,
                        const double *floor, int K, int minimaOrders, double *logSum,
                        double *minY) {
    if (fusedKernelsAvailable())
        return screenObservationsFused(x, n, a, shift, floor, K, minimaOrders, logSum, minY);
    screenObservationsPlain(x, n, a, shift, floor, K, minimaOrders, logSum, minY);
}

}  // namespace pwpoly
