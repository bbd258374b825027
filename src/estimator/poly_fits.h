// Per-node Chebyshev density fits of every order.
#ifndef PWPOLY_ESTIMATOR_POLY_FITS_H
#define PWPOLY_ESTIMATOR_POLY_FITS_H

#include "interval_tree.h"

namespace pwpoly {

// Gives every node of the grown tree under `node` its fits of orders
// 1 .. min(nObs, maxPolyOrder) (at least 1): the Chebyshev projection of the
// node's observations, mixed with the uniform density until it is
// non-negative on a 2000-point grid, scaled to integrate to nObs over the
// node's interval, and scored by its negative log-likelihood. Fits the node,
// then its left subtree, then its right subtree.
void fitPolysOnTree(IntervalNode *node, int maxPolyOrder, const double *data);

}  // namespace pwpoly

#endif
