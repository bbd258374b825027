// Penalised pruning of a fitted tree.
#ifndef PWPOLY_ESTIMATOR_PRUNING_H
#define PWPOLY_ESTIMATOR_PRUNING_H

#include <cmath>

#include "tree/interval_tree.h"

namespace pwpoly {

// Penalised cost of a node's order-k fit:
// (ln 2 * (k + 2) + (k * 0.5) * penalty) + likelihood, evaluated in that order.
// Inline: the bounds compare every order of every node by it.
inline double orderCost(int k, double penalty, double likelihood) {
    const double t1 = std::log(2.0) * (k + 2);
    const double t2 = (k * 0.5) * penalty;
    return (t1 + t2) + likelihood;
}

// Decides bottom-up, for every node under `node`, between the cheapest of its
// own orders (optPolyOrder = k) and its two children (optPolyOrder = -1, only
// when they cost strictly less), and records the subtree cost in prunedCost.
// Equal costs keep the lower order; NaN costs are never chosen. data, nData
// and depth are only handed down the recursion.
void DensityEstPruneTree(IntervalNode *node, const double *data, int nData, double penalty,
                         int depth);

// The decision of DensityEstPruneTree for node alone, its children (if any)
// already decided: the cheapest own order against the children's summed
// prunedCost. A node without children keeps its own fit.
void pruneNode(IntervalNode *node, double penalty);

}  // namespace pwpoly

#endif
