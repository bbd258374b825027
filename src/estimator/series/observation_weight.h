// The weight of an observation, (1 - s)^(-1/2), with the bits of the
// C library's std::pow(1 - s, -0.5) on this build, faster where that library
// documents an error bound that lets a certificate stand for the call.
#ifndef PWPOLY_ESTIMATOR_OBSERVATION_WEIGHT_H
#define PWPOLY_ESTIMATOR_OBSERVATION_WEIGHT_H

namespace pwpoly {

// std::pow(t, -0.5), bit for bit, for every t.
double observationWeight(double t);

// For t in [2^-900, 1): true and *weight = std::pow(t, -0.5) when the
// certificate proves the library's result, false otherwise (and on builds
// where no error bound is known). Exposed for the tests.
bool certifiedObservationWeight(double t, double *weight);

// Whether this build knows its C library's pow error bound (glibc >= 2.28 on
// x86-64, checked when configuring); without it every weight is std::pow's.
bool observationWeightCertificateBuilt();

}  // namespace pwpoly

#endif
