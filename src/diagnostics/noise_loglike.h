// Poisson and Gaussian log-likelihoods of model values against observations
// over a rectangular sub-block of one-, two- and three-dimensional arrays,
// and a floored floating modulus. Nothing in the estimator calls them.
#ifndef PWPOLY_DIAGNOSTICS_NOISE_LOGLIKE_H
#define PWPOLY_DIAGNOSTICS_NOISE_LOGLIKE_H

namespace pwpoly {

// Scores est (the Poisson intensity or Gaussian mean) against obs over the
// indices start_d .. start_d + len_d - 1 of every dimension, last index
// fastest, into one running sum that starts at 0.0:
//   "Poisson":  sum = (sum - lambda) + y * log(lambda), skipping an element
//               only when lambda == 0 and y == 0 (no floor under lambda);
//   "Gaussian": sum = sum - (lambda - y)^2.
// The name must match exactly. Any other noiseType prints
// "noiseType must be either 'Poisson' or 'Gaussian'.\n" once through
// mexPrintf and gives 0.0 without reading the arrays, also for an empty
// block. A length <= 0 makes the block empty: 0.0, nothing read.
// Two- and three-dimensional arrays are reached through their row and plane
// pointers only. The caller keeps the block inside the arrays.
double logLike1D(const double *obs, const double *est, int len1, int start1, const char *noiseType);
double logLike2D(const double *const *obs, const double *const *est, int len1, int len2, int start1,
                 int start2, const char *noiseType);
double logLike3D(const double *const *const *obs, const double *const *const *est, int len1,
                 int len2, int len3, int start1, int start2, int start3, const char *noiseType);

// Floored remainder through the rounded quotient: q = dividend / divisor,
// then (q - floor(q)) * divisor. Carries the sign of the divisor
// (mod(4, -2) is -0.0); NaN for a zero or infinite divisor, an infinite
// dividend or a NaN operand; 0 once |q| >= 2^52.
double mod(double dividend, double divisor);

}  // namespace pwpoly

#endif
