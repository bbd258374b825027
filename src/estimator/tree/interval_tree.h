// The dyadic interval tree over [0, 1] that every stage of the estimator
// hangs its results on.
#ifndef PWPOLY_ESTIMATOR_INTERVAL_TREE_H
#define PWPOLY_ESTIMATOR_INTERVAL_TREE_H

namespace pwpoly {

// One node: an interval, the run of observations inside it, its fits and the
// pruning decision. A node owns its children, its coefficient table with every
// array in it, and its likelihoods.
struct IntervalNode {
    IntervalNode *leftChild;   // lower half; null in a leaf
    IntervalNode *rightChild;  // upper half; null in a leaf
    int nObs;                  // number of observations in the node
    int firstObs;              // index in data of the first of them
    int maxPolyOrder;          // number of fitted orders (entries of coeffs and likelihoods)
    int optPolyOrder;          // chosen order, or -1 when the two children represent the node
    // coeffs[k-1]: the k Chebyshev coefficients of the order-k fit, or null for
    // an order not fitted; nothing reads a null array.
    double **coeffs;
    // likelihoods[k-1]: the order-k fit's exact negative log-likelihood when
    // coeffs[k-1] is non-null; otherwise a screening estimate or a lower bound
    // (never to be read as a fit's), NaN beyond the finite orders, or 0.0 for
    // orders 2 and up under an infinite penalty with FitCoverage::OwnPenalty.
    double *likelihoods;
    double leftInterval;
    double rightInterval;
    double prunedCost;  // penalised cost of the subtree under the pruning decisions
};

// Fills node (allocated by the caller) and grows its subtree: a node is split
// while it holds observations and is at least minWidth wide.
void addNode(double leftInterval, double rightInterval, int nObs, int firstObs, double minWidth,
             const double *data, IntervalNode *node);

// Fills node as a leaf with nothing fitted: the interval, the run of
// observations, no children, no orders.
void setUnfittedLeaf(double leftInterval, double rightInterval, int nObs, int firstObs,
                     IntervalNode *node);

// Splits a filled leaf as addNode does (while it holds observations and is
// at least minWidth wide): links two children, each a leaf with nothing
// fitted, and returns true; returns false and leaves it a leaf otherwise.
// Growing the tree one split at a time lets the fitting grow only the part
// it has yet to fit.
bool splitNode(IntervalNode *node, double minWidth, const double *data);

// Length of the leading run of data[firstObs], ..., data[firstObs + nObs - 1]
// whose values are at most threshold. Stops at the first larger value or NaN.
int countObsBelowThresh(const double *data, int firstObs, int nObs, double threshold);

// Releases node (not null), its subtree and every array hanging on them.
void freeTree(IntervalNode *node);

}  // namespace pwpoly

#endif
