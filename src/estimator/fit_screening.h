// Screening of a node's fits: every order's likelihood bracketed cheaply, and
// the orders that some penalty could choose picked out for exact fitting.
#ifndef PWPOLY_ESTIMATOR_FIT_SCREENING_H
#define PWPOLY_ESTIMATOR_FIT_SCREENING_H

#include <vector>

#include "fit_coverage.h"
#include "kernel_level.h"

namespace pwpoly {

// An interval that holds an order's exact likelihood (the value the fitting
// rule computes in floating point), and a point estimate inside it.
// low = -inf and high = +inf when the screening could not bound the order.
struct LikelihoodBounds {
    double low;
    double high;
    double estimate;
    // Every grid value of the order's raw series, as the exact fit
    // evaluates it, is surely positive: the fit needs no correction.
    bool positiveOnGrid;
};

// The grid points 1 .. nGrid-1 of the exact fit's grid (x = -1 is treated
// on its own), shared by every node of a tree.
std::vector<double> screeningGrid();

// Brackets the likelihoods of orders 1 .. K of a node with n observations
// at positions x (mapped onto [-1, 1], all inside it) with weights w (0 for
// an observation at an end), over [left, right], from the exact raw
// projections a[0 .. K-1] (a[0] already halved; all finite), each within
// aError[m] of the exact raw projection (0 where a[m] is exact). Only the
// orders up to upperBoundOrders get an upper bound (the others high = +inf):
// it costs one more operation per observation and order. The screening loops
// run at the given kernel level.
std::vector<LikelihoodBounds> screenLikelihoods(KernelLevel level, const double *x, const double *w,
                                                int n, double left, double right, const double *a,
                                                const double *aError, int K, int upperBoundOrders,
                                                const std::vector<double> &grid);

// Marks the orders 1 .. K that could have the lowest cost
// ln 2 * (k + 2) + (k * 0.5) * penalty + likelihood for some penalty the
// coverage serves (ties included), given each order's bounds; order 1 is
// always marked. For FitCoverage::NonNegativePenalties and AllPenalties (any
// other coverage is taken as NonNegativePenalties).
std::vector<char> selectCandidateOrders(const std::vector<LikelihoodBounds> &bounds,
                                        FitCoverage coverage);

// Marks the orders 1 .. K whose cost under this one penalty (>= 0 or +inf)
// could be the lowest, ties included: those whose cost at their lower bound is
// at most the lowest cost at an upper bound, and below realmax. Order 1 is
// always marked. The costs are the pruning's own orderCost, which rounding
// keeps monotone in the likelihood, so no slack is needed.
std::vector<char> selectCandidateOrdersAt(const std::vector<LikelihoodBounds> &bounds,
                                          double penalty);

}  // namespace pwpoly

#endif
