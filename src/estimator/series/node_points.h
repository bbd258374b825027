// The positions and weights of a node's observations, as every projection
// sum, screening and exact fit of the node reads them.
#ifndef PWPOLY_ESTIMATOR_NODE_POINTS_H
#define PWPOLY_ESTIMATOR_NODE_POINTS_H

#include <vector>

#include "kernels/kernel_level.h"
#include "tree/interval_tree.h"

namespace pwpoly {

// The weight (1 - x^2)^(-1/2) of a position x, with the bits of
// std::pow(1 - s, -0.5) for s = std::pow(x, 2); 0 at x = -1 and 1, where
// adding the zero products leaves every projection sum exactly as skipping
// the observation does.
double positionWeight(double x);

// w[j] = positionWeight(x[j]) for j < n, bit for bit, at the given kernel level.
void positionWeights(KernelLevel level, const double *x, int n, double *w);

struct NodePoints {
    // x[j] = mappedPoint(observation j) and w[j] = positionWeight(x[j]) for
    // j < nObs, then zeros up to `padded`, the next multiple of 4 (the width
    // of the widest kernels' lanes).
    std::vector<double> x, w;
    int padded;
    // Every position is in [-1, 1] (none is NaN or outside the node).
    bool inside;
};

// Fills points for the node, reusing their arrays' storage: one NodePoints
// serves node after node of a tree.
void prepareNodePoints(const IntervalNode *node, const double *data, KernelLevel level,
                       NodePoints &points);
NodePoints prepareNodePoints(const IntervalNode *node, const double *data, KernelLevel level);

}  // namespace pwpoly

#endif
