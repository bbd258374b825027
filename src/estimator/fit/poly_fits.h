// Per-node Chebyshev density fits of every order.
#ifndef PWPOLY_ESTIMATOR_POLY_FITS_H
#define PWPOLY_ESTIMATOR_POLY_FITS_H

#include "common/progress.h"
#include <vector>

#include "bounds/fit_coverage.h"
#include "kernels/kernel_level.h"
#include "tree/interval_tree.h"

namespace pwpoly {

// Gives every node of the grown tree under `node` its fits of orders
// 1 .. min(nObs, maxPolyOrder) (at least 1): the Chebyshev projection of the
// node's observations, mixed with the uniform density until it is
// non-negative on a 2000-point grid, scaled to integrate to nObs over the
// node's interval, and scored by its negative log-likelihood. Fits the node,
// then its left subtree, then its right subtree.
//
// The orders no penalty of the coverage can choose are only screened: their
// likelihoods are bracketed with rigorous error bounds, never fitted one by
// one, so a node costs time linear in (observations + grid) x orders. The
// orders that are fitted give the same bits as fitting every order would.
// Per tree level (0 at the root): orders, orders settled by a bound (the
// concavity or the block bound) without screening, orders fitted exactly.
// For the benchmark's report.
struct FitCounts {
    std::vector<double> orders, settledByBound, fitted;
};

// How a tree is fitted. Brace-initialise in this order: a coverage, then
// the level, then the penalty (KernelLevel and the penalty do not convert
// into each other, so a misplaced one does not compile).
struct FitOptions {
    FitCoverage coverage = FitCoverage::NonNegativePenalties;
    // Every kernel runs at this level.
    KernelLevel level = bestKernelLevel();
    // Read by FitCoverage::OwnPenalty alone.
    double penalty = 0.0;
    // When given, added to.
    FitCounts *counts = nullptr;
    // When positive, the tree is grown as it is fitted: each node, once
    // fitted, is split as addNode splits it (while it holds observations and
    // is at least this wide), so that only the part still to be fitted is
    // ever grown.
    double growToWidth = 0.0;
    // Under FitCoverage::OwnPenalty: each node, once its subtree is fitted,
    // is pruned at the penalty as DensityEstPruneTree prunes it, and where it
    // keeps its own fit its subtree is released at once (the pruning at that
    // penalty never reads below a kept piece). Only the pruned tree is then
    // ever held whole.
    bool releaseBelowPieces = false;
    // When given, polled between nodes and a large node's stages
    // (common/progress.h); it may throw Cancelled.
    const ProgressSink *progress = nullptr;
};

void fitPolysOnTree(IntervalNode *node, int maxPolyOrder, const double *data,
                    const FitOptions &options = {});

}  // namespace pwpoly

#endif
