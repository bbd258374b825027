#include "fit/poly_fits.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "bounds/block_bound.h"
#include "bounds/bound_constants.h"
#include "bounds/fast_chebyshev_sums.h"
#include "bounds/fit_screening.h"
#include "bounds/order_exclusion.h"
#include "bounds/screening_bounds.h"
#include "common/constants.h"
#include "common/tuning.h"
#include "fit/exact_order_fit.h"
#include "series/chebyshev.h"
#include "series/fit_kernels.h"
#include "series/node_points.h"
#include "tree/pruning.h"

namespace pwpoly {
namespace {

// The constant fit n / (R - L): the only order of a node with at most one
// observation or under a limit of one order.
void fitSingleOrder(IntervalNode *node) {
    const int n = node->nObs;
    double *c = new double[1];
    node->coeffs[0] = c;
    c[0] = n / (node->rightInterval - node->leftInterval);
    // (+inf) * 0 for an empty node: NaN on purpose, so the pruning never picks it.
    node->likelihoods[0] = -std::log(c[0]) * n;
}

// A projection sum that turns NaN carries the NaN of a term, and which one
// shows in its sign and payload. The straightforward loop, compiled as
// "term + sum", keeps the NaN of the last NaN term; give every NaN sum those
// bits. NaN terms come from NaN weights (a NaN position, or one outside
// [-1, 1]: the weight's own NaN) and from weight-0 positions far outside,
// whose Chebyshev values overflow from some order on (0 times inf or NaN).
void matchNaNOfTheLastNaNTerm(const double *x, const double *w, int n, int K, double *sums) {
    struct NaNSource {
        int j;
        int fromOrder;  // the first order whose term is NaN
        double term;    // that NaN, as the loop computes it
    };
    std::vector<NaNSource> sources;
    for (int j = 0; j < n; ++j) {
        if (std::isnan(w[j])) {
            sources.push_back({j, 0, w[j] * 1.0});
        } else if (w[j] == 0 && !(x[j] >= -1 && x[j] <= 1)) {
            double tPrev = 1, t = x[j];
            int m = 1;
            while (m < K && std::isfinite(t)) {
                const double next = (x[j] + x[j]) * t - tPrev;
                tPrev = t;
                t = next;
                ++m;
            }
            if (!std::isfinite(t)) sources.push_back({j, m, w[j] * t});
        }
    }
    for (int m = 0; m < K; ++m) {
        if (!std::isnan(sums[m])) continue;
        for (auto source = sources.rbegin(); source != sources.rend(); ++source) {
            if (m >= source->fromOrder) {
                sums[m] = source->term;
                break;
            }
        }
    }
}

// Storage that one node after another reuses: a node's fit is done before
// its children's begin, and the root's arrays are the largest.
struct NodeWorkspace {
    NodePoints points;
    std::vector<double> reference;  // the bound's reference values
};

// Returns how many orders the concavity bound settled. parentCheapest is the
// cheapest fitted order of the node's parent (0 at the root).
int fitSeveralOrders(IntervalNode *node, const double *data, int K, FitCoverage coverage,
                     double penalty, const std::vector<double> &grid, KernelLevel level,
                     TransformTables *tables, int parentCheapest, NodeWorkspace &workspace) {
    const int n = node->nObs;
    const double L = node->leftInterval, R = node->rightInterval;

    // Positions and weights, once per node (every order shares them).
    NodePoints &points = workspace.points;
    prepareNodePoints(node, data, level, points);
    const std::vector<double> &x = points.x, &w = points.w;
    const int padded = points.padded;
    const bool inside = points.inside;

    // Raw projections a_0 .. a_(K-1), scaled and a_0 halved as the rule does.
    // Where the orders are screened, only the low ones (where the candidates
    // almost always are) are summed exactly at first; the rest carry a bound.
    const bool screened = inside && coverage != FitCoverage::EveryOrder;
    // Where the concavity bound will settle the high orders (the call's own
    // finite penalty, many orders), only the orders screened before it are
    // summed directly; the rest come from the all-orders sums, in
    // O(n + K log K), with their bound (step 16 of screening_bounds.md).
    const bool excluding = screened && coverage == FitCoverage::OwnPenalty && penalty >= 0 &&
                           std::isfinite(penalty) && K > tuning::exclusionAbove;
    std::vector<double> a(K), aError(K, 0.0);
    ChebyshevSums allOrders;
    // The observations' angles, made once for the bounds that need them.
    ObservationAngles angles;
    // The coarse sums first: they are enough for the bound in most nodes.
    SumsAccuracy sumsAccuracy = SumsAccuracy::Fine;
    if (excluding && K > tuning::allOrderSumsFrom) {
        angles = observationAngles(x.data(), n);
        sumsAccuracy = SumsAccuracy::Coarse;
        allOrders =
            chebyshevSumsAllOrders(level, x.data(), w.data(), n, K, &angles, sumsAccuracy, tables);
    }
    const int directOrders = allOrders.sums.empty() ? K : tuning::directSumOrders;
    // A node that takes order 1 as the bound's reference (below) fits few
    // other orders, if any: its sums past order 1 are loose at first.
    const bool orderOneReference = coverage == FitCoverage::OwnPenalty &&
                                   K <= tuning::exclusionAbove &&
                                   (n <= tuning::smallNodeObservations || parentCheapest == 1);
    // A large node of few orders (as with 40) bounds its high orders by the
    // means of their fits over blocks of observations (step 17), whose sums
    // come from the projections' own pass: it screens only the low orders,
    // where its candidates almost always are.
    const bool blockCandidate = screened && coverage == FitCoverage::OwnPenalty &&
                                std::isfinite(penalty) && !orderOneReference &&
                                K <= tuning::exclusionAbove && K > tuning::blockBoundFirstOrders &&
                                n >= tuning::blockBoundFrom;
    std::vector<int> blockStart;
    std::vector<double> blockSums;
    const int exactFirst = !screened                             ? K
                           : orderOneReference || blockCandidate ? 2
                                                                 : tuning::exactOrdersFirst;
    // Such a node's bound takes the constant order-1 fit as its reference:
    // the sums of T_m(x_j) it needs come from the projections' own pass.
    std::vector<double> unweighted;
    int exactCount;
    if (blockCandidate && directOrders == K) {
        blockStart = angleBlocks(x.data(), n, blockBoundBlocks(n, K));
        blockSums.resize(static_cast<size_t>(K) * (blockStart.size() - 1));
        projectionSumsWithBlockSums(level, x.data(), w.data(), n, K, blockStart.data(),
                                    static_cast<int>(blockStart.size()) - 1, a.data(),
                                    blockSums.data());
        exactCount = std::min(K, 2);
    } else if (exactFirst == 2 && directOrders == K) {
        unweighted.resize(K);
        projectionSumsWithUnitSums(level, x.data(), w.data(), n, padded, K, a.data(),
                                   unweighted.data());
        exactCount = std::min(K, 2);
    } else {
        exactCount = projectionSumsExactBelow(level, x.data(), w.data(), padded, exactFirst,
                                              directOrders, a.data());
    }
    // (Only a NaN sum needs the search through the observations.)
    if (std::any_of(a.begin(), a.begin() + directOrders, [](double v) { return std::isnan(v); }))
        matchNaNOfTheLastNaNTerm(x.data(), w.data(), n, directOrders, a.data());
    const double scale = (2 / PI) / n;
    const double weightSum = a[0];
    auto scaleRawSums = [&](int orders) {
        for (int m = 0; m < orders; ++m) a[m] = a[m] * scale;
        a[0] = a[0] * 0.5;
    };
    scaleRawSums(directOrders);
    const std::vector<double> recurrenceErrors =
        directOrders < K ? weightedRecurrenceErrors(x.data(), w.data(), n, K)
                         : std::vector<double>();
    // Step 3 of screening_bounds.md: the sum's bound, scaled, and the scaling's
    // rounding. A direct loose sum adds the exact fit's own Chebyshev values
    // in another order (step 2); an all-orders sum is near the exact real
    // sum, from which the exact fit's sum is off by its recurrence's error
    // and its own rounding (steps 1, 2 and 16).
    for (int m = exactCount; m < directOrders; ++m)
        aError[m] =
            scaledCoefficientError(scale, looseProjectionSumError(weightSum, padded, m), a[m]);
    auto takeAllOrderSums = [&](int from) {
        for (int m = from; m < K; ++m) {
            a[m] = allOrders.sums[m] * scale;
            const double sumError = allOrders.error[m] +
                                    looseProjectionSumError(weightSum, padded, m) +
                                    recurrenceErrors[m];
            aError[m] = scaledCoefficientError(scale, sumError, a[m]);
        }
    };
    if (directOrders < K) takeAllOrderSums(std::max(exactCount, directOrders));

    // A NaN projection makes every higher order's fit NaN at every
    // observation, and so its likelihood NaN: no penalty chooses those.
    int finiteOrders = K;
    for (int m = 0; m < K; ++m) {
        if (std::isnan(a[m])) {
            finiteOrders = m;
            break;
        }
    }

    if (coverage == FitCoverage::EveryOrder) {
        for (int k = 1; k <= K; ++k)
            fitOrderExactly(level, node, data, a.data(), k, false, x.data());
        return 0;
    }

    fitOrderExactly(level, node, data, a.data(), 1, false, x.data());
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (int k = std::max(2, finiteOrders + 1); k <= K; ++k) node->likelihoods[k - 1] = nan;
    if (!inside) {
        // A position outside [-1, 1] has a NaN weight, or weight 0 with Chebyshev
        // values that overflow by order 3: at most order 2 is finite, and it is
        // fitted as it stands, without screening.
        for (int k = 2; k <= finiteOrders; ++k)
            fitOrderExactly(level, node, data, a.data(), k, false, x.data());
        return 0;
    }
    if (finiteOrders < 2) return 0;

    if (coverage == FitCoverage::OwnPenalty && std::isinf(penalty)) {
        // Under an infinite penalty every cost is +inf or NaN: the pruning takes
        // no order, whatever the likelihoods, and order 1 stands for the node.
        for (int k = 2; k <= finiteOrders; ++k) node->likelihoods[k - 1] = 0.0;
        return 0;
    }

    // Screens orders 1 .. orders (orders already fitted count as exact), fits
    // the candidates not yet fitted and stores the others' estimates.
    int exactUpTo = exactCount;
    auto screenAndFit = [&](int orders) {
        // Upper bounds for the low orders first, where the cheapest order almost
        // always is; if the lower bounds leave a higher order in play, that
        // envelope was too coarse: screen again with upper bounds for every order.
        std::vector<LikelihoodBounds> bounds;
        std::vector<char> candidate;
        int highestCandidate = 1;
        for (int upperBoundOrders : {std::min(orders, tuning::upperBoundsFirst), orders}) {
            bounds = screenLikelihoods(level, {x.data(), w.data(), n, padded, L, R},
                                       {a.data(), aError.data(), orders}, upperBoundOrders, grid);
            for (int k = 1; k <= orders; ++k) {
                if (!node->coeffs[k - 1]) continue;
                const double exact = node->likelihoods[k - 1];
                bounds[k] = {exact, exact, exact, false};
            }
            candidate = coverage == FitCoverage::OwnPenalty
                            ? selectCandidateOrdersAt(bounds, penalty)
                            : selectCandidateOrders(bounds, coverage);
            highestCandidate = 1;
            for (int k = 2; k <= orders; ++k)
                if (candidate[k] && !node->coeffs[k - 1]) highestCandidate = k;
            if (highestCandidate <= upperBoundOrders) break;
        }
        if (highestCandidate > exactUpTo) {
            // A candidate beyond the exact sums: sum its coefficients exactly now
            // (the loose ones' error bounds stay, now only generous).
            projectionSums(level, x.data(), w.data(), padded, highestCandidate, a.data());
            scaleRawSums(highestCandidate);
            exactUpTo = highestCandidate;
        }
        for (int k = 2; k <= orders; ++k) {
            if (node->coeffs[k - 1]) continue;
            if (candidate[k])
                fitOrderExactly(level, node, data, a.data(), k, bounds[k].positiveOnGrid, x.data());
            else
                node->likelihoods[k - 1] = bounds[k].estimate;
        }
    };

    if (finiteOrders == 2 && exactCount >= 2) {
        // Order 2's exact fit finds its grid minimum at an end of the grid:
        // it costs less than screening it would.
        fitOrderExactly(level, node, data, a.data(), 2, false, x.data());
        return 0;
    }

    // For the call's own penalty, many orders: screen and fit the low ones,
    // take the cheapest fitted order as the reference, and exclude every
    // higher order whose likelihood bound (step 15 of screening_bounds.md)
    // already costs more than that order; screen only up to the highest left.
    // A node of few observations takes order 1 as the reference at once: its
    // bound costs far less than screening the orders on the whole grid, and
    // the penalty leaves such nodes few candidates.
    int firstOrders;
    bool byBlocks = false;
    if (coverage == FitCoverage::OwnPenalty && finiteOrders > tuning::exclusionAbove)
        firstOrders = tuning::ordersBeforeExclusion;
    else if (coverage == FitCoverage::OwnPenalty &&
             (n <= tuning::smallNodeObservations || orderOneReference))
        firstOrders = 1;
    else if (!blockSums.empty() && finiteOrders > tuning::blockBoundFirstOrders) {
        firstOrders = tuning::blockBoundFirstOrders;
        byBlocks = true;
    } else {
        screenAndFit(finiteOrders);
        return 0;
    }
    if (firstOrders > 1) screenAndFit(firstOrders);
    int reference = 1;
    double referenceCost = orderCost(1, penalty, node->likelihoods[0]);
    for (int k = 2; k <= firstOrders; ++k) {
        if (!node->coeffs[k - 1]) continue;
        const double cost = orderCost(k, penalty, node->likelihoods[k - 1]);
        if (cost < referenceCost) {
            referenceCost = cost;
            reference = k;
        }
    }
    std::vector<double> lower;
    int highestLeft = finiteOrders;
    if (byBlocks) {
        lower = blockLikelihoodLowerBounds(level, n, R - L, a.data(), aError.data(), finiteOrders,
                                           firstOrders + 1, blockStart, blockSums.data(), grid);
        highestLeft = firstOrders;
        for (int k = firstOrders + 1; k <= finiteOrders; ++k)
            if (!(orderCost(k, penalty, lower[k]) > referenceCost)) highestLeft = k;
        if (highestLeft > firstOrders) screenAndFit(highestLeft);
        for (int k = highestLeft + 1; k <= finiteOrders; ++k) node->likelihoods[k - 1] = lower[k];
        return finiteOrders - highestLeft;
    }
    // Order 1 is c0 at every position: its one value stands for all of them.
    const bool constantReference = reference == 1;
    std::vector<double> &q = workspace.reference;
    q.resize(constantReference ? 1 : n);
    if (constantReference)
        q[0] = node->coeffs[0][0];
    else
        clenshawAtPositions(level, x.data(), n, node->coeffs[reference - 1], reference, q.data());
    const double qFloor = bounds::referenceFloor * (n / (R - L));
    bool usable = std::isfinite(referenceCost) && qFloor > 0 && std::isfinite(qFloor);
    for (size_t j = 0; j < q.size() && usable; ++j) {
        if (!(q[j] >= qFloor)) q[j] = qFloor;  // any positive reference will do
        if (!std::isfinite(q[j])) usable = false;
    }
    if (usable) {
        // Both bounds below are of the same observations: the second takes
        // the first's negative-part bound.
        NegativePartMemo negativePart;
        // The all-orders sums of the bound share the angles; without them only
        // the rare negative-part charge needs angles, and makes its own.
        if (angles.theta.empty() && finiteOrders > tuning::allOrderSumsFrom)
            angles = observationAngles(x.data(), n);
        auto bound = [&]() {
            lower = likelihoodLowerBounds(
                level,
                NodeSample{/*x=*/x.data(), /*w=*/w.data(), /*n=*/n, /*padded=*/padded,
                           /*left=*/L, /*right=*/R},
                NodeProjections{
                    /*a=*/a.data(), /*aError=*/aError.data(), /*K=*/finiteOrders,
                    /*unweightedSums=*/unweighted.empty() ? nullptr : unweighted.data()},
                ReferenceFit{/*q=*/q.data(), /*constant=*/constantReference},
                /*fromOrder=*/firstOrders + 1, {penalty, referenceCost},
                AllOrdersContext{/*angles=*/&angles, /*accuracy=*/sumsAccuracy, /*tables=*/tables,
                                 /*negativePartMemo=*/&negativePart});
            highestLeft = firstOrders;
            for (int k = firstOrders + 1; k <= finiteOrders; ++k)
                if (!(orderCost(k, penalty, lower[k]) > referenceCost)) highestLeft = k;
        };
        bound();
        if (sumsAccuracy == SumsAccuracy::Coarse &&
            highestLeft > firstOrders + tuning::negativePartAbove) {
            // The coarse sums left high orders: again with the fine ones.
            sumsAccuracy = SumsAccuracy::Fine;
            allOrders = chebyshevSumsAllOrders(level, x.data(), w.data(), n, K, &angles,
                                               SumsAccuracy::Fine, tables);
            if (!allOrders.sums.empty()) {
                takeAllOrderSums(std::max(exactUpTo, directOrders));
                bound();
            }
        }
    }
    if (highestLeft > firstOrders) screenAndFit(highestLeft);
    // The rest cost more than the reference even at their lower bounds, which
    // stand as their estimates.
    for (int k = highestLeft + 1; k <= finiteOrders; ++k) node->likelihoods[k - 1] = lower[k];
    return finiteOrders - highestLeft;
}

// The order of least cost among a node's exact fits.
int cheapestFittedOrder(const IntervalNode *node, double penalty) {
    int cheapest = 1;
    double cheapestCost = orderCost(1, penalty, node->likelihoods[0]);
    for (int k = 2; k <= node->maxPolyOrder; ++k) {
        if (!node->coeffs[k - 1]) continue;
        const double cost = orderCost(k, penalty, node->likelihoods[k - 1]);
        if (cost < cheapestCost) {
            cheapestCost = cost;
            cheapest = k;
        }
    }
    return cheapest;
}

void fitTree(IntervalNode *node, int maxPolyOrder, const double *data, FitCoverage coverage,
             double penalty, const std::vector<double> &grid, KernelLevel level, int depth,
             FitCounts *counts, TransformTables *tables, NodeWorkspace &workspace,
             int parentCheapest = 0) {
    int K = node->nObs < maxPolyOrder ? node->nObs : maxPolyOrder;
    if (K <= 0) K = 1;
    node->maxPolyOrder = K;
    node->likelihoods = new double[K];
    node->coeffs = new double *[K]();

    int settled = 0;
    if (K == 1)
        fitSingleOrder(node);
    else
        settled = fitSeveralOrders(node, data, K, coverage, penalty, grid, level, tables,
                                   parentCheapest, workspace);
    if (counts) {
        if (static_cast<int>(counts->orders.size()) <= depth) {
            counts->orders.resize(depth + 1, 0.0);
            counts->settledByBound.resize(depth + 1, 0.0);
            counts->fitted.resize(depth + 1, 0.0);
        }
        counts->orders[depth] += K;
        counts->settledByBound[depth] += settled;
        for (int k = 1; k <= K; ++k) counts->fitted[depth] += node->coeffs[k - 1] != nullptr;
    }

    const int cheapest = cheapestFittedOrder(node, penalty);
    if (node->leftChild)
        fitTree(node->leftChild, maxPolyOrder, data, coverage, penalty, grid, level, depth + 1,
                counts, tables, workspace, cheapest);
    if (node->rightChild)
        fitTree(node->rightChild, maxPolyOrder, data, coverage, penalty, grid, level, depth + 1,
                counts, tables, workspace, cheapest);
}

}  // namespace

void fitPolysOnTree(IntervalNode *node, int maxPolyOrder, const double *data, FitCoverage coverage,
                    double penalty, KernelLevel level, FitCounts *counts) {
    // The point query holds for penalties >= 0 and +inf only; any other value
    // is served by the tree for every penalty >= 0 (a NaN penalty chooses order 1).
    if (coverage == FitCoverage::OwnPenalty && !(penalty >= 0))
        coverage = FitCoverage::NonNegativePenalties;
    // The all-orders sums' twiddles, made at the root (the longest transform)
    // and shared by every node's sums.
    TransformTables tables;
    NodeWorkspace workspace;
    fitTree(node, maxPolyOrder, data, coverage, penalty, screeningGrid(), level, 0, counts, &tables,
            workspace);
}

}  // namespace pwpoly
