// A lower bound on the likelihood of every order of a node at O(1) cost per
// order once two sums per order are known (step 15 of screening_bounds.md):
// the logarithm's concavity against reference values q_j > 0, and the fit's
// mixing factor and normalisation taken at their extremes.
#ifndef PWPOLY_ESTIMATOR_ORDER_EXCLUSION_H
#define PWPOLY_ESTIMATOR_ORDER_EXCLUSION_H

#include <vector>

#include "bounds/fast_chebyshev_sums.h"
#include "kernels/kernel_level.h"

namespace pwpoly {

// What a node's bounds are for: order k is settled when
// orderCost(k, penalty, lower[k]) > referenceCost (the reference order's
// exact cost).
struct ExclusionTarget {
    double penalty;
    double referenceCost;
};

// For a node with n observations at positions x[0 .. padded-1] (mapped onto
// [-1, 1], all inside it; entries from n on are padding) with the exact fit's
// weights w[0 .. n-1], over an interval of the given width, with raw
// projections a[0 .. K-1] (scaled, a[0] halved, all finite) each within
// aError[m] of the ones the exact fit sums, and positive finite reference
// values q[0 .. n-1]: lower[k] <= the exact likelihood of order k (as the
// exact fit computes it in floating point) for k = fromOrder .. K, or -inf
// where the bound does not hold (a half-integral not surely positive). lower
// has K + 1 entries. The sums' kernels run at `level`. angles, when given,
// are observationAngles(x, n); accuracy is that of the all-orders sums of
// b_m (many orders), tables their shared twiddles, and negativePartMemo the
// negative-part bound of x and w with K orders, kept between calls. The floor's second charge (step
// 15 (g'), about as costly as the rest) is made only where the first alone leaves an order above
// fromOrder + negativePartAbove unsettled for the target. The floor's second charge rests on
// negativePartBounds of the node's observations alone (not on the reference or the sums): a caller
// that bounds one node twice keeps it here for the second call. Not made until `made`; `bound` may
// then be empty (not available).
//
// unweightedSums, when given, are the loose sums of T_m(x_j) over the n
// observations, m < K (within looseProjectionSumError of n each): where q is
// constant they stand in for summing b_m. With constantReference, q holds
// one value, the reference at every observation.
struct NegativePartMemo {
    bool made = false;
    std::vector<double> bound;
};

std::vector<double> likelihoodLowerBounds(
    KernelLevel level, const double *x, const double *w, int n, int padded, double width,
    const double *a, const double *aError, int K, const double *q, int fromOrder,
    const ExclusionTarget &target, const ObservationAngles *angles = nullptr,
    SumsAccuracy accuracy = SumsAccuracy::Fine, TransformTables *tables = nullptr,
    NegativePartMemo *negativePartMemo = nullptr, const double *unweightedSums = nullptr,
    bool constantReference = false);

// Step 15 (g'): negative[j] >= -p_k(x_j) for every order k <= K, where p_k is
// the order-k raw series of the exact real projections (2 / (pi n)) sum_l
// w_l T_m(x_l), the first halved; from its kernel form, whose negative lobes
// fall off like 1 / distance in angle. Empty where the angles cannot be
// bounded (the acos check) or an input is out of range. angles, when given,
// are observationAngles(x, n).
std::vector<double> negativePartBounds(const double *x, const double *w, int n, int K,
                                       const ObservationAngles *angles = nullptr);

}  // namespace pwpoly

#endif
