// Screening of a node's fits: every order's likelihood bracketed cheaply, and
// the orders that some penalty could choose picked out for exact fitting.
#ifndef PWPOLY_ESTIMATOR_FIT_SCREENING_H
#define PWPOLY_ESTIMATOR_FIT_SCREENING_H

#include <vector>

#include "bounds/fit_coverage.h"
#include "bounds/node_inputs.h"
#include "kernels/kernel_level.h"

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

// Steps 6 to 9 of screening_bounds.md for one order k of a node's raw series
// (a[0 .. k-1], each within aError[m]): the exact fit's grid minimum enclosed
// from the screened grid minima, and from it the range of the exact fit's
// scale s G and offset s (1 - G) / 2, its value being s G p + s (1 - G) / 2.
// Not certain (the order is not bounded) where the normalisation's sign is
// not, where k^2 u is too large for the analysis, and for order 1.
struct OrderNormalisation {
    bool certain = false;
    bool positiveOnGrid = false;  // every exact grid value surely positive
    double vMinEstimate = 0;      // the screened grid minimum
    double H = 0;                 // the raw half-integral, as the exact fit sums it
    double drift = 0;             // step 3's D_k
    double sgLow = 0, sgHigh = 0, bLow = 0, bHigh = 0;
};
// For orders 0 .. K (index k; 0 and 1 never certain); perWidth = n / (R - L).
std::vector<OrderNormalisation> orderNormalisations(KernelLevel level,
                                                    const NodeProjections &projections,
                                                    double perWidth,
                                                    const std::vector<double> &grid);

// Brackets the likelihoods of orders 1 .. K of the node's sample from its
// projections. Only the orders up to upperBoundOrders get an upper bound (the
// others high = +inf): it costs one more operation per observation and order
// (the observation pass keeps those orders' minima). The screening loops run
// at the given kernel level.
std::vector<LikelihoodBounds> screenLikelihoods(KernelLevel level, const NodeSample &sample,
                                                const NodeProjections &projections,
                                                int upperBoundOrders,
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
