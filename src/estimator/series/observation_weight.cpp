#include "series/observation_weight.h"

#include <cmath>

#if defined(PWPOLY_GLIBC_POW_BOUND)
#include "kernels/observation_weight_lanes.h"
#endif

// The certificate and why it gives pow's bits: observation_weight_lanes.h.
namespace pwpoly {

bool certifiedObservationWeight(double t, double *weight) {
#if defined(PWPOLY_GLIBC_POW_BOUND)
    const double lanes[4] = {t, t, t, t};
    double weights[4];
    if (!(weights::certifyWeights(lanes, weights) & 1u)) return false;
    *weight = weights[0];
    return true;
#else
    (void)t;
    (void)weight;
    return false;
#endif
}

bool observationWeightCertificateBuilt() {
#if defined(PWPOLY_GLIBC_POW_BOUND)
    return true;
#else
    return false;
#endif
}

double observationWeight(double t) {
    double w;
    if (certifiedObservationWeight(t, &w)) return w;
    return std::pow(t, -0.5);
}

}  // namespace pwpoly
