// Where in [0, 1] each output point of an estimate lies.
#ifndef PWPOLY_ESTIMATOR_OUTPUT_POSITIONS_H
#define PWPOLY_ESTIMATOR_OUTPUT_POSITIONS_H

#include "tree/interval_tree.h"

namespace pwpoly {

// Writes positions[offset .. offset + nPoints - 1]: the points at which
// treeToEst, given the same pruned tree and slice, evaluates the kept pieces.
// A piece over [L, R] with p points evaluates at L + j * (R - L) / p,
// j = 0 .. p - 1; a split node gives its left child nPoints / 2 points and its
// right child the rest. Nothing is written for nPoints <= 0.
void outputPositions(const IntervalNode *node, double *positions, int nPoints, int offset);

}  // namespace pwpoly

#endif
