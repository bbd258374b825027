// One order of one node fitted step by step as the straightforward form does: the raw
// projection corrected to be non-negative on the grid, normalised to the
// node's count and scored at the observations. The fast fitting path calls it
// for every order that a penalty could choose.
#ifndef PWPOLY_ESTIMATOR_EXACT_ORDER_FIT_H
#define PWPOLY_ESTIMATOR_EXACT_ORDER_FIT_H

#include "kernels/kernel_level.h"
#include "tree/interval_tree.h"

namespace pwpoly {

// Sets node->coeffs[k-1] (a new array of the raw projections a[0 .. k-1],
// then corrected and normalised) and node->likelihoods[k-1]. With
// positiveOnGrid (known from the screening bounds) the grid is not evaluated:
// its minimum would be positive, which leaves the fit uncorrected. positions,
// when given, are the node's observations already mapped by mappedPoint. The
// evaluators run at the given kernel level.
void fitOrderExactly(KernelLevel level, IntervalNode *node, const double *data,
                     const double *rawProjections, int k, bool positiveOnGrid = false,
                     const double *positions = nullptr);

}  // namespace pwpoly

#endif
