// Lower bounds on the likelihoods of a node's high orders from the means of
// the fitted values over blocks of observations (Jensen's inequality on a
// concave majorant of the likelihood's logarithm), at O(B) per order once
// the blocks' sums of the Chebyshev values are known: step 17 of
// screening_bounds.md.
#ifndef PWPOLY_ESTIMATOR_BLOCK_BOUND_H
#define PWPOLY_ESTIMATOR_BLOCK_BOUND_H

#include <vector>

#include "kernels/kernel_level.h"

namespace pwpoly {

// The starts of at most `blocks` blocks of consecutive observations, equally
// wide in the angle arccos(x) (a series of order k turns once per pi / k of
// it, at the ends of [-1, 1] as in its middle): start[0] = 0, start.back() =
// n, no block empty. Ascending positions give blocks of that angle; any
// positions give a partition of 0 .. n-1 into runs.
std::vector<int> angleBlocks(const double *x, int n, int blocks);

// How many blocks the bound takes for n observations and K orders: enough
// that a fit's variation within a block costs the bound well under a unit
// of likelihood, as measured on smooth and sharp samples.
int blockBoundBlocks(int n, int K);

// lower[k] <= the exact likelihood of order k (as the fitting rule computes
// it, with the floor realmin) for k = fromOrder .. K, -inf where the bound
// does not hold (the order's normalisation is not certain, a value is not
// finite) and below fromOrder. The node has n >= 1 observations, all
// inside it, and width R - L; a[0 .. K-1] are its scaled raw projections
// (a[0] halved), each within aError[m] of the exact fit's; start holds the
// B + 1 starts of its blocks and blockSums their sums of T_m
// (projectionSumsWithBlockSums); grid is screeningGrid(). The grid's loops
// run at the given kernel level.
std::vector<double> blockLikelihoodLowerBounds(KernelLevel level, int n, double width,
                                               const double *a, const double *aError, int K,
                                               int fromOrder, const std::vector<int> &start,
                                               const double *blockSums,
                                               const std::vector<double> &grid);

}  // namespace pwpoly

#endif
