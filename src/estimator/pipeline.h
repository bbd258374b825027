// The estimator's pipeline: grow and fit the tree, prune it, write the kept
// pieces onto the output points.
#ifndef PWPOLY_ESTIMATOR_PIPELINE_H
#define PWPOLY_ESTIMATOR_PIPELINE_H

#include "fit/poly_fits.h"
#include "tree/interval_tree.h"

namespace pwpoly {

// Grows the tree from root (allocated by the caller) over [0, 1] with the
// smallest splittable width max(1/nBins, 1/nData) and fits every node with
// the given options (fit/poly_fits.h: which orders get exact fits, the
// penalty that FitCoverage::OwnPenalty fits for, the kernel level), growing
// each node's children once the node is fitted. Under FitCoverage::OwnPenalty
// the tree is left pruned at that penalty with nothing below its kept pieces
// (DensityEstPruneTree at the same penalty decides as on the whole tree).
void DensityEstGrowTree(IntervalNode *root, const double *data, int nData, int maxPolyOrder,
                        int nBins, const FitOptions &options = {});

// Writes the pruned tree's pieces onto out[offset .. offset + nPoints - 1]: a
// node that keeps its own fit evaluates it on its whole slice; a split node
// gives its left child the first nPoints / 2 points and its right child the
// rest. depth is only handed down.
void treeToEst(const IntervalNode *node, double *out, int nPoints, int offset, int depth,
               KernelLevel level);

// The orders a tree pruned with `penalty` needs fitted exactly: for a penalty
// >= 0 or +inf, those that penalty can choose; for NaN those of every penalty
// >= 0; for a negative penalty those of every penalty whose costs stay finite,
// and every order where they can overflow.
FitCoverage coverageForPenalty(double penalty, int nData, int maxPolyOrder);

// Called with the pruned tree before it is released; for developer dumps.
struct TreeInspector {
    void (*inspect)(const IntervalNode *root, void *context);
    void *context;
    // Fit every order of every node exactly, for dumps that print them all.
    bool needsEveryOrder = false;
};

struct EstimateOptions {
    // Every kernel runs at this level (the tests compare the levels).
    KernelLevel level = bestKernelLevel();
    // When given, sees the pruned tree.
    const TreeInspector *inspector = nullptr;
    // When given, polled between nodes; may end the call with Cancelled.
    const ProgressSink *progress = nullptr;
};

// The whole estimate; throws std::bad_alloc after releasing everything it
// allocated when memory runs out. The orders fitted follow from the penalty
// (coverageForPenalty), or are all of them for an inspector that needs
// every order.
void computeDensityOrThrow(const double *data, int nData, double *out, int nBins, double penalty,
                           int maxPolyOrder, const EstimateOptions &options = {});

// The tree computeDensityOrThrow would evaluate, grown, fitted and pruned
// the same way, shown to the inspector without writing any output point (a
// fitted model keeps the pieces instead of a grid). Throws std::bad_alloc,
// or what the inspector throws, after releasing the tree.
void inspectPrunedTree(const double *data, int nData, int nBins, double penalty, int maxPolyOrder,
                       const TreeInspector &inspector, KernelLevel level = bestKernelLevel(),
                       const ProgressSink *progress = nullptr);

}  // namespace pwpoly

#endif
