// All orders' Chebyshev sums of one node at once, with a bound on each sum's
// distance from the exact one: O(n + K log K) instead of the O(n K) of the
// direct sums. The sums feed only error bounds, never an output bit, so the
// bound matters and the exact value does not. Derivation: step 16 of
// screening_bounds.md.
#ifndef PWPOLY_ESTIMATOR_FAST_CHEBYSHEV_SUMS_H
#define PWPOLY_ESTIMATOR_FAST_CHEBYSHEV_SUMS_H

#include <vector>

#include "kernels/kernel_level.h"

namespace pwpoly {

// sums[m] and error[m] for m = 0 .. K-1 with |sums[m] - S_m| <= error[m],
// S_m = sum_j w[j] T_m(x[j]) in exact real arithmetic on the given doubles.
// Both vectors are empty ("not available": the caller sums directly) when an
// x is outside [-1, 1] or not finite, a w is not finite, sum |w| is too large
// to bound without overflow, K < 1, K is above maxFastSumOrders, n < 0, or
// the library's acos is too far off for its check.
struct ChebyshevSums {
    std::vector<double> sums;
    std::vector<double> error;
};

// The angles acos(x_j) of a node's observations with the checked bound on each
// one's error (acosDistanceBound), made once for all the bounds that need
// them; both empty where an x is outside [-1, 1] or not a number.
struct ObservationAngles {
    std::vector<double> theta;
    std::vector<double> error;
};
ObservationAngles observationAngles(const double *x, int n);

// Orders up to 2^22: transforms of up to 2^22 points (about 200 MB of work space).
constexpr int maxFastSumOrders = 1 << 22;

// How close the sums are to be. Fine: the Taylor truncation a small share of
// the angles' term, which then dominates the bound. Coarse: the truncation
// may reach min(coarseSumsTruncation, 1 / n) of sum |w|, with fewer
// transforms (6 to 8 terms instead of 16 to 18 at n = 1e5), which is enough
// for the concavity bound of most nodes. Either way each bound holds.
enum class SumsAccuracy { Fine, Coarse };

// The transforms' twiddles, kept by a caller that makes many calls (the fit
// of a whole tree) so that they are made once. A stage's twiddles are the
// same numbers whatever the transform's length, so the tables made for the
// longest transform so far serve every shorter one; a longer one makes them
// anew. Empty until the first call that is given them.
struct TransformTables {
    std::vector<double> stageRe, stageIm, packRe, packIm;
    // Work space of the transforms up to tuning::keptTransformWork points,
    // kept so that a tree's many small calls reuse it (every call writes
    // what it reads); a longer call's is its own.
    std::vector<double> transformRe, transformIm;
};

// The transform runs at `level` (its bound holds at every level). angles,
// when given, are observationAngles(x, n); tables, when given, are shared
// with the caller's other calls (the sums' bits are the same either way).
ChebyshevSums chebyshevSumsAllOrders(KernelLevel level, const double *x, const double *w, int n,
                                     int K, const ObservationAngles *angles = nullptr,
                                     SumsAccuracy accuracy = SumsAccuracy::Fine,
                                     TransformTables *tables = nullptr);

// A bound on |theta - acos(x)| from sin(theta / 2) against sqrt((1 - x) / 2)
// (x >= 0) or sin((pi - theta) / 2) against sqrt((1 + x) / 2) (x < 0), valid
// for any theta, so that the library's acos need not be trusted (step 16
// (a)); infinity when x is outside [-1, 1], theta outside [0, 4] or the half
// angle outside the sine's range.
double acosDistanceBound(double x, double theta);

// sin y and cos y for 0 <= y <= 0.8 from their Taylor series with the
// estimator's own arithmetic: within boundedSineRounding * u * y and
// boundedCosineRounding * u of the exact values (step 16 (a)).
double boundedSine(double y);
double boundedCosine(double y);

}  // namespace pwpoly

#endif
