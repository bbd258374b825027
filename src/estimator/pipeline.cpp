#include "pipeline.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "fit/poly_fits.h"
#include "pwpolydensity.h"
#include "series/chebyshev.h"
#include "tree/pruning.h"

namespace pwpoly {

FitCoverage coverageForPenalty(double penalty, int nData, int maxPolyOrder) {
    if (penalty >= 0) return FitCoverage::OwnPenalty;
    if (!(penalty < 0)) return FitCoverage::NonNegativePenalties;  // NaN
    // A negative penalty never passes the gateway, but a direct caller may pass
    // one. Where (k * 0.5) * penalty can overflow to -inf, the first order whose
    // cost overflows wins whatever the fits: only fitting every order serves that.
    const int orders = std::max(1, std::min(nData, maxPolyOrder));
    if (-penalty * 0.5 * orders >= 1e307) return FitCoverage::EveryOrder;
    return FitCoverage::AllPenalties;
}

void DensityEstGrowTree(IntervalNode *root, const double *data, int nData, int maxPolyOrder,
                        int nBins, const FitOptions &options) {
    const double a = 1.0 / nBins;
    const double b = 1.0 / nData;
    const double minWidth = a > b ? a : b;
    // Grown as it is fitted, and under the call's own penalty only the pruned
    // tree kept: at n = 1e6 the whole tree was 1.8 million nodes.
    setUnfittedLeaf(0.0, 1.0, nData, 0, root);
    FitOptions growing = options;
    growing.growToWidth = minWidth;
    growing.releaseBelowPieces = true;
    fitPolysOnTree(root, maxPolyOrder, data, growing);
}

void treeToEst(const IntervalNode *node, double *out, int nPoints, int offset, int depth,
               KernelLevel level) {
    if (node->optPolyOrder != -1) {
        coeffsToEst(level, nPoints, offset, node->coeffs[node->optPolyOrder - 1],
                    node->optPolyOrder, out);
        return;
    }
    const int h = nPoints / 2;
    treeToEst(node->leftChild, out, h, offset, depth + 1, level);
    treeToEst(node->rightChild, out, nPoints - h, offset + h, depth + 1, level);
}

namespace {

// Grows, fits and prunes the tree for one estimate; the caller releases it.
IntervalNode *prunedTree(const double *data, int nData, int nBins, double penalty, int maxPolyOrder,
                         KernelLevel level, FitCoverage coverage, const ProgressSink *progress) {
    IntervalNode *root = new IntervalNode();
    try {
        FitOptions options{coverage, level, penalty};
        options.progress = progress;
        DensityEstGrowTree(root, data, nData, maxPolyOrder, nBins, options);
        DensityEstPruneTree(root, data, nData, penalty, 0);
    } catch (...) {
        freeTree(root);
        throw;
    }
    return root;
}

}  // namespace

void computeDensityOrThrow(const double *data, int nData, double *out, int nBins, double penalty,
                           int maxPolyOrder, const EstimateOptions &options) {
    const KernelLevel level = options.level;
    const TreeInspector *inspector = options.inspector;
    const FitCoverage coverage = inspector && inspector->needsEveryOrder
                                     ? FitCoverage::EveryOrder
                                     : coverageForPenalty(penalty, nData, maxPolyOrder);
    IntervalNode *root =
        prunedTree(data, nData, nBins, penalty, maxPolyOrder, level, coverage, options.progress);
    try {
        treeToEst(root, out, nBins, 0, 0, level);
        if (inspector) inspector->inspect(root, inspector->context);
    } catch (...) {
        freeTree(root);
        throw;
    }
    const double factor = 1.0 / root->nObs;
    for (int i = 0; i < nBins; ++i) out[i] = factor * out[i];
    freeTree(root);
}

void inspectPrunedTree(const double *data, int nData, int nBins, double penalty, int maxPolyOrder,
                       const TreeInspector &inspector, KernelLevel level,
                       const ProgressSink *progress) {
    const FitCoverage coverage = inspector.needsEveryOrder
                                     ? FitCoverage::EveryOrder
                                     : coverageForPenalty(penalty, nData, maxPolyOrder);
    IntervalNode *root =
        prunedTree(data, nData, nBins, penalty, maxPolyOrder, level, coverage, progress);
    try {
        inspector.inspect(root, inspector.context);
    } catch (...) {
        freeTree(root);
        throw;
    }
    freeTree(root);
}

}  // namespace pwpoly

namespace {

// The estimate as a result code; progress may be null.
int estimateGuarded(const double *data, int nData, double *out, int nBins, double penalty,
                    int maxPolyOrder, const pwpoly::ProgressSink *progress) {
    try {
        pwpoly::EstimateOptions options;
        options.progress = progress;
        pwpoly::computeDensityOrThrow(data, nData, out, nBins, penalty, maxPolyOrder, options);
        return PWPOLY_OK;
    } catch (const std::bad_alloc &) {
        return PWPOLY_OUT_OF_MEMORY;
    } catch (const pwpoly::Cancelled &) {
        return PWPOLY_CANCELLED;
    } catch (...) {
        return PWPOLY_INTERNAL_ERROR;  // nothing else is thrown; never let it cross the C boundary
    }
}

// The arguments computeDensity leaves undefined, which the checked calls refuse.
bool usable(const double *data, int nData, const double *out, int nBins) {
    return nData >= 0 && (data || nData == 0) && (out || nBins <= 0);
}

}  // namespace

extern "C" int computeDensityChecked(const double *data, int nData, double *out, int nBins,
                                     double penalty, int maxPolyOrder) {
    if (!usable(data, nData, out, nBins)) return PWPOLY_INVALID_ARGUMENT;
    return estimateGuarded(data, nData, out, nBins, penalty, maxPolyOrder, nullptr);
}

extern "C" int computeDensityProgress(const double *data, int nData, double *out, int nBins,
                                      double penalty, int maxPolyOrder,
                                      const pwpolyProgress *progress) {
    if (!usable(data, nData, out, nBins) || (progress && !progress->report))
        return PWPOLY_INVALID_ARGUMENT;
    const pwpoly::ProgressSink sink{progress ? progress->report : nullptr,
                                    progress ? progress->context : nullptr};
    return estimateGuarded(data, nData, out, nBins, penalty, maxPolyOrder,
                           progress ? &sink : nullptr);
}

extern "C" void computeDensity(const double *data, int nData, double *out, int nBins,
                               double penalty, int maxPolyOrder) {
    if (estimateGuarded(data, nData, out, nBins, penalty, maxPolyOrder, nullptr) != PWPOLY_OK) {
        // No error channel here: make the failure impossible to mistake for an estimate.
        for (int i = 0; i < nBins; ++i) out[i] = std::numeric_limits<double>::quiet_NaN();
    }
}
