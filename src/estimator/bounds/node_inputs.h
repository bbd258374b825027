// What the bounds read of a node: its observations and its projections, one
// pair of types for the screening, the concavity bound and their tests.
#ifndef PWPOLY_ESTIMATOR_NODE_INPUTS_H
#define PWPOLY_ESTIMATOR_NODE_INPUTS_H

namespace pwpoly {

// The node's observations: positions x[0 .. padded-1] mapped from
// [left, right] onto [-1, 1], ascending and all inside it (entries from n on
// are padding, which the screening never reads), and the exact fit's weights
// w[0 .. n-1] (0 for an observation at an end).
struct NodeSample {
    const double *x = nullptr;
    const double *w = nullptr;
    int n = 0;
    int padded = 0;
    double left = 0, right = 0;
};

// The node's raw projections a[0 .. K-1] (scaled, a[0] halved, all finite),
// each within aError[m] of the ones the exact fit sums (0 where a[m] is
// exact): the orders 1 .. K they make. unweightedSums, when given, are the
// loose sums of T_m(x_j) over the n observations, m < K (within
// looseProjectionSumError of n each): where the concavity bound's reference
// is constant they stand in for summing b_m; the screening reads none.
struct NodeProjections {
    const double *a = nullptr;
    const double *aError = nullptr;
    int K = 0;
    const double *unweightedSums = nullptr;
};

}  // namespace pwpoly

#endif
