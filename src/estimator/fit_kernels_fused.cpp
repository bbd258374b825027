// Compiled with AVX2 and FMA enabled (and, like every file, without
// contraction: only the explicit fused operations below are fused).
#include "fused_kernels.h"

#if defined(__x86_64__) && defined(__AVX2__) && defined(__FMA__)

#include <immintrin.h>

#include "kernel_bodies.h"

namespace pwpoly {
namespace {

struct FusedOps {
    static lanes::v4d mulAdd(lanes::v4d a, lanes::v4d b, lanes::v4d c) {
        return _mm256_fmadd_pd(a, b, c);
    }
    static lanes::v4d mulSub(lanes::v4d a, lanes::v4d b, lanes::v4d c) {
        return _mm256_fmsub_pd(a, b, c);
    }
};

}  // namespace

bool fusedKernelsAvailable() {
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}

int projectionSumsFused(const double *x, const double *w, int n, int exactOrders, int K,
                        double *sums) {
    return kernels::projectionSumsBody<FusedOps>(x, w, n, exactOrders, K, sums);
}

void screenSeriesMinimaFused(const double *x, int n, const double *a, int K, double *minima) {
    kernels::screenSeriesMinimaBody<FusedOps>(x, n, a, K, minima);
}

void screenObservationsFused(const double *x, int n, const double *a, const double *shift,
                             const double *floor, int K, int minimaOrders, double *logSum,
                             double *minY) {
    kernels::screenObservationsBody<FusedOps>(x, n, a, shift, floor, K, minimaOrders, logSum,
                                              minY);
}

}  // namespace pwpoly

#else

namespace pwpoly {

bool fusedKernelsAvailable() { return false; }
int projectionSumsFused(const double *, const double *, int, int, int, double *) { return 0; }
void screenSeriesMinimaFused(const double *, int, const double *, int, double *) {}
void screenObservationsFused(const double *, int, const double *, const double *, const double *,
                             int, int, double *, double *) {}

}  // namespace pwpoly

#endif
