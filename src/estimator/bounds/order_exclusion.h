// A lower bound on the likelihood of every order of a node at O(1) cost per
// order once two sums per order are known (step 15 of screening_bounds.md):
// the logarithm's concavity against reference values q_j > 0, and the fit's
// mixing factor and normalisation taken at their extremes.
#ifndef PWPOLY_ESTIMATOR_ORDER_EXCLUSION_H
#define PWPOLY_ESTIMATOR_ORDER_EXCLUSION_H

#include <vector>

#include "bounds/fast_chebyshev_sums.h"
#include "common/progress.h"
#include "bounds/node_inputs.h"
#include "kernels/kernel_level.h"

namespace pwpoly {

// What a node's bounds are for: order k is settled when
// orderCost(k, penalty, lower[k]) > referenceCost (the reference order's
// exact cost). previous, when given (K + 1 entries), holds bounds already
// made for the node's orders: each order keeps the larger, and an order
// they settle is not bounded again.
struct ExclusionTarget {
    double penalty;
    double referenceCost;
    const std::vector<double> *previous = nullptr;
};

// The reference fit's values q[0 .. n-1] at the observations, positive and
// finite. With constant, q holds one value, the reference at every
// observation (order 1's fit).
struct ReferenceFit {
    const double *q = nullptr;
    bool constant = false;
};

// The floor's second charge (step 15 (g')) rests on negativePartBounds of the
// node's observations alone (not on the reference or the sums): a caller that
// bounds one node twice keeps it here for the second call. Not made until
// `made`; `bound` may then be empty (not available).
struct NegativePartMemo {
    bool made = false;
    std::vector<double> bound;
};

// What the bound shares with the node's other sums and bounds. angles, when
// given, are observationAngles(x, n); accuracy is that of the all-orders sums
// of b_m (many orders), tables their shared twiddles; negativePartMemo, when
// given, keeps the negative-part bound of x and w with K orders between calls.
struct AllOrdersContext {
    const ObservationAngles *angles = nullptr;
    SumsAccuracy accuracy = SumsAccuracy::Fine;
    TransformTables *tables = nullptr;
    NegativePartMemo *negativePartMemo = nullptr;
    // Polled between the bound's stages (a large node's bound takes about a
    // second at n = 10^7); may throw Cancelled.
    TreeProgress *progress = nullptr;
};

// lower[k] <= the exact likelihood of order k (as the exact fit computes it in
// floating point) for k = fromOrder .. K, or -inf where the bound does not
// hold (a half-integral not surely positive). lower has K + 1 entries. The
// sums' kernels run at `level`. The floor's second charge (step 15 (g'), about
// as costly as the rest) is made only where the first alone leaves an order
// above fromOrder + negativePartAbove unsettled for the target.
std::vector<double> likelihoodLowerBounds(KernelLevel level, const NodeSample &sample,
                                          const NodeProjections &projections,
                                          const ReferenceFit &reference, int fromOrder,
                                          const ExclusionTarget &target,
                                          const AllOrdersContext &context = {});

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
