#include "fit/poly_fits.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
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
#include "fit/node_route.h"
#include "fit/tied_projection_sums.h"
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

// What every node's fit in one tree shares.
struct TreeFit {
    const double *data;
    int maxPolyOrder;
    FitCoverage coverage;
    double penalty;
    KernelLevel level;
    const std::vector<double> &grid;  // screeningGrid()
    TransformTables *tables;          // the all-orders sums' twiddles
    FitCounts *counts;
    double growToWidth;
    bool releaseBelowPieces;  // FitCoverage::OwnPenalty only
    TreeProgress *progress;   // polled; never null
};

// 1. Node preparation: the node's observations as every later step reads
// them, mapped and weighted in the workspace's arrays.
struct PreparedNode {
    IntervalNode *node;
    int n;
    double L, R;
    const std::vector<double> &x, &w;
    int padded;
    bool inside;  // every position in [-1, 1]
};

PreparedNode prepareNode(const TreeFit &fit, IntervalNode *node, NodePoints &points) {
    // Positions and weights, once per node (every order shares them).
    prepareNodePoints(node, fit.data, fit.level, points);
    return {node,     node->nObs, node->leftInterval, node->rightInterval,
            points.x, points.w,   points.padded,      points.inside};
}

// 2. Projections: the raw projections a_0 .. a_(K-1), scaled and a_0 halved
// as the rule does, with the bounds and sums the later steps need.
struct NodeSums {
    int K;
    // a[m] lies within aError[m] of the exact fit's scaled projection.
    std::vector<double> a, aError;
    // a[0 .. exactUpTo - 1] are the exact fit's own; raised where a
    // candidate lies beyond them.
    int exactUpTo;
    // Orders summed directly; the all-orders sums stand for the others.
    int directOrders;
    // The leading orders whose projections are not NaN.
    int finiteOrders;
    double scale, weightSum;
    std::vector<double> recurrenceErrors;
    ChebyshevSums allOrders;
    // The observations' angles, made once for the bounds that need them.
    ObservationAngles angles;
    SumsAccuracy sumsAccuracy = SumsAccuracy::Fine;
    // The block bound's blocks and their sums of T_m (ProjectionPass::WithBlockSums).
    std::vector<int> blockStart;
    std::vector<double> blockSums;
    // The unweighted sums of T_m (ProjectionPass::WithUnitSums).
    std::vector<double> unweighted;
};

void scaleRawSums(NodeSums &projections, int orders) {
    std::vector<double> &a = projections.a;
    for (int m = 0; m < orders; ++m) a[m] = a[m] * projections.scale;
    a[0] = a[0] * 0.5;
}

// Orders from .. K-1 from the all-orders sums, with their bounds.
void takeAllOrderSums(const PreparedNode &sample, NodeSums &projections, int from) {
    std::vector<double> &a = projections.a, &aError = projections.aError;
    const ChebyshevSums &allOrders = projections.allOrders;
    const double scale = projections.scale;
    for (int m = from; m < projections.K; ++m) {
        a[m] = allOrders.sums[m] * scale;
        const double sumError = allOrders.error[m] +
                                looseProjectionSumError(projections.weightSum, sample.padded, m) +
                                projections.recurrenceErrors[m];
        aError[m] = scaledCoefficientError(scale, sumError, a[m]);
    }
}

NodeSums projectNode(const TreeFit &fit, const PreparedNode &sample, const NodeRoute &route,
                     int K) {
    const KernelLevel level = fit.level;
    TransformTables *tables = fit.tables;
    const std::vector<double> &x = sample.x, &w = sample.w;
    const int n = sample.n, padded = sample.padded;
    NodeSums projections;
    projections.K = K;
    std::vector<double> &a = projections.a, &aError = projections.aError;
    a.resize(K);
    aError.resize(K, 0.0);
    ChebyshevSums &allOrders = projections.allOrders;
    ObservationAngles &angles = projections.angles;
    SumsAccuracy &sumsAccuracy = projections.sumsAccuracy;
    // The coarse sums first: they are enough for the bound in most nodes.
    if (route.allOrderSums) {
        angles = observationAngles(x.data(), n);
        sumsAccuracy = SumsAccuracy::Coarse;
        allOrders =
            chebyshevSumsAllOrders(level, x.data(), w.data(), n, K, &angles, sumsAccuracy, tables);
        fit.progress->poll(static_cast<double>(n) * K);
    }
    const int directOrders = allOrders.sums.empty() ? K : tuning::directSumOrders;
    projections.directOrders = directOrders;
    // (The two passes with extra sums are for nodes of at most exclusionAbove
    // orders, which have no all-orders sums: every order is summed directly.)
    int exactCount;
    if (route.pass == ProjectionPass::WithBlockSums) {
        std::vector<int> &blockStart = projections.blockStart;
        blockStart = angleBlocks(x.data(), n, blockBoundBlocks(n, K));
        projections.blockSums.resize(static_cast<size_t>(K) * (blockStart.size() - 1));
        projectionSumsWithBlockSums(level, x.data(), w.data(), n, K, blockStart.data(),
                                    static_cast<int>(blockStart.size()) - 1, a.data(),
                                    projections.blockSums.data());
        exactCount = std::min(K, 2);
    } else if (route.pass == ProjectionPass::WithUnitSums) {
        // The bound against the constant order-1 fit takes the sums of
        // T_m(x_j) from the projections' own pass.
        projections.unweighted.resize(K);
        projectionSumsWithUnitSums(level, x.data(), w.data(), n, padded, K, a.data(),
                                   projections.unweighted.data());
        exactCount = std::min(K, 2);
    } else {
        exactCount = projectionSumsExactBelow(level, x.data(), w.data(), padded, route.exactFirst,
                                              directOrders, a.data());
    }
    fit.progress->poll(static_cast<double>(n) * directOrders);
    // (Only a NaN sum needs the search through the observations.)
    if (std::any_of(a.begin(), a.begin() + directOrders, [](double v) { return std::isnan(v); }))
        matchNaNOfTheLastNaNTerm(x.data(), w.data(), n, directOrders, a.data());
    const double scale = (2 / PI) / n;
    const double weightSum = a[0];
    projections.scale = scale;
    projections.weightSum = weightSum;
    scaleRawSums(projections, directOrders);
    projections.recurrenceErrors = directOrders < K
                                       ? weightedRecurrenceErrors(x.data(), w.data(), n, K)
                                       : std::vector<double>();
    // Step 3 of screening_bounds.md: the sum's bound, scaled, and the scaling's
    // rounding. A direct loose sum adds the exact fit's own Chebyshev values
    // in another order (step 2); an all-orders sum is near the exact real
    // sum, from which the exact fit's sum is off by its recurrence's error
    // and its own rounding (steps 1, 2 and 16).
    for (int m = exactCount; m < directOrders; ++m)
        aError[m] =
            scaledCoefficientError(scale, looseProjectionSumError(weightSum, padded, m), a[m]);
    projections.exactUpTo = exactCount;
    if (directOrders < K) takeAllOrderSums(sample, projections, std::max(exactCount, directOrders));

    // A NaN projection makes every higher order's fit NaN at every
    // observation, and so its likelihood NaN: no penalty chooses those.
    projections.finiteOrders = K;
    for (int m = 0; m < K; ++m) {
        if (std::isnan(a[m])) {
            projections.finiteOrders = m;
            break;
        }
    }
    return projections;
}

// 3. Screening: the likelihoods of orders 1 .. orders bracketed, with upper
// bounds for the first upperBoundOrders; an order fitted already stands as
// its exact likelihood.
std::vector<LikelihoodBounds> screenOrders(const TreeFit &fit, const PreparedNode &sample,
                                           const NodeSums &projections, int orders,
                                           int upperBoundOrders) {
    const KernelLevel level = fit.level;
    const std::vector<double> &grid = fit.grid;
    const std::vector<double> &x = sample.x, &w = sample.w;
    const int n = sample.n;
    const double L = sample.L, R = sample.R;
    const std::vector<double> &a = projections.a, &aError = projections.aError;
    std::vector<LikelihoodBounds> bounds =
        screenLikelihoods(level, {x.data(), w.data(), n, sample.padded, L, R},
                          {a.data(), aError.data(), orders}, upperBoundOrders, grid);
    const IntervalNode *node = sample.node;
    for (int k = 1; k <= orders; ++k) {
        if (!node->coeffs[k - 1]) continue;
        const double exact = node->likelihoods[k - 1];
        bounds[k] = {exact, exact, exact, false};
    }
    return bounds;
}

// 4. Candidate selection: the orders that some penalty of the coverage (or
// the call's own penalty) could choose.
std::vector<char> candidateOrders(const TreeFit &fit, const std::vector<LikelihoodBounds> &bounds) {
    const FitCoverage coverage = fit.coverage;
    const double penalty = fit.penalty;
    return coverage == FitCoverage::OwnPenalty ? selectCandidateOrdersAt(bounds, penalty)
                                               : selectCandidateOrders(bounds, coverage);
}

struct Screening {
    std::vector<LikelihoodBounds> bounds;
    std::vector<char> candidate;
    int highestCandidate;  // the highest candidate not fitted yet; 1 where there is none
};

// Steps 3 and 4 for orders 1 .. orders. Upper bounds for the low orders
// first, where the cheapest order almost always is; if the lower bounds
// leave a higher order in play, that envelope was too coarse: screen again
// with upper bounds for every order.
Screening screenAndSelect(const TreeFit &fit, const PreparedNode &sample,
                          const NodeSums &projections, int orders) {
    const IntervalNode *node = sample.node;
    Screening screening;
    screening.highestCandidate = 1;
    for (int upperBoundOrders : {std::min(orders, tuning::upperBoundsFirst), orders}) {
        screening.bounds = screenOrders(fit, sample, projections, orders, upperBoundOrders);
        screening.candidate = candidateOrders(fit, screening.bounds);
        screening.highestCandidate = 1;
        for (int k = 2; k <= orders; ++k)
            if (screening.candidate[k] && !node->coeffs[k - 1]) screening.highestCandidate = k;
        if (screening.highestCandidate <= upperBoundOrders) break;
    }
    return screening;
}

// Step 4's end: a candidate beyond the exact sums has its coefficients
// summed exactly now (the loose ones' error bounds stay, now only generous).
void sumExactlyUpTo(const TreeFit &fit, const PreparedNode &sample, NodeSums &projections,
                    int highestCandidate) {
    if (highestCandidate <= projections.exactUpTo) return;
    // (The padding's zero weights are entries of the sums too.)
    if (!sample.inside || !tiedProjectionSums(sample.x.data(), sample.w.data(), sample.padded,
                                              highestCandidate, projections.a.data()))
        projectionSums(fit.level, sample.x.data(), sample.w.data(), sample.padded, highestCandidate,
                       projections.a.data());
    scaleRawSums(projections, highestCandidate);
    projections.exactUpTo = highestCandidate;
}

// 5. Exact fits of the candidate orders not fitted yet; the other orders
// keep their estimates.
void fitCandidates(const TreeFit &fit, const PreparedNode &sample, const NodeSums &projections,
                   const Screening &screening, int orders) {
    IntervalNode *node = sample.node;
    for (int k = 2; k <= orders; ++k) {
        if (node->coeffs[k - 1]) continue;
        if (screening.candidate[k]) {
            fitOrderExactly(fit.level, node, fit.data, projections.a.data(), k,
                            screening.bounds[k].positiveOnGrid, sample.x.data());
            fit.progress->poll(static_cast<double>(sample.n) * k);
        } else
            node->likelihoods[k - 1] = screening.bounds[k].estimate;
    }
}

// Steps 3 to 5 for orders 1 .. orders (orders already fitted count as exact).
void screenAndFit(const TreeFit &fit, const PreparedNode &sample, NodeSums &projections,
                  int orders) {
    const double work = static_cast<double>(sample.n) * orders;
    const Screening screening = screenAndSelect(fit, sample, projections, orders);
    fit.progress->poll(work);
    sumExactlyUpTo(fit, sample, projections, screening.highestCandidate);
    fit.progress->poll(work);
    fitCandidates(fit, sample, projections, screening, orders);
    fit.progress->poll(work);
}

struct Cheapest {
    int order;
    double cost;
};

// The order of least cost among the node's exact fits of orders 1 .. upTo
// (a tie keeps the lower order).
Cheapest cheapestFitted(const IntervalNode *node, double penalty, int upTo) {
    Cheapest cheapest{1, orderCost(1, penalty, node->likelihoods[0])};
    for (int k = 2; k <= upTo; ++k) {
        if (!node->coeffs[k - 1]) continue;
        const double cost = orderCost(k, penalty, node->likelihoods[k - 1]);
        if (cost < cheapest.cost) {
            cheapest.cost = cost;
            cheapest.order = k;
        }
    }
    return cheapest;
}

// Lower bounds on the likelihoods of the orders above the first ones, and
// the highest order whose cost at its bound does not exceed the reference's.
struct HighOrderBounds {
    std::vector<double> lower;
    int highestLeft;
};

int highestOrderLeft(const std::vector<double> &lower, int firstOrders, int finiteOrders,
                     double penalty, double referenceCost) {
    int highestLeft = firstOrders;
    for (int k = firstOrders + 1; k <= finiteOrders; ++k)
        if (!(orderCost(k, penalty, lower[k]) > referenceCost)) highestLeft = k;
    return highestLeft;
}

// The own penalty's block bound (step 17): the orders above firstOrders
// bounded by the means of their fits over the blocks of observations.
HighOrderBounds boundByBlocks(const TreeFit &fit, const PreparedNode &sample,
                              const NodeSums &projections, int firstOrders, double referenceCost) {
    HighOrderBounds high;
    high.lower = blockLikelihoodLowerBounds(
        fit.level, sample.n, sample.R - sample.L, projections.a.data(), projections.aError.data(),
        projections.finiteOrders, firstOrders + 1, projections.blockStart,
        projections.blockSums.data(), fit.grid);
    high.highestLeft = highestOrderLeft(high.lower, firstOrders, projections.finiteOrders,
                                        fit.penalty, referenceCost);
    return high;
}

// What a node's bounds share: the negative-part bound, made once where one
// needs it, and whether the bound against the raised reference has failed
// there (against a reference below a high best order, as at the claw's top
// nodes, it settled nothing, and each try costs a bound and its sums).
struct NodeBoundsMemo {
    NegativePartMemo negativePart;
    bool raisedSettlesLittle = false;
};

// The own penalty's concavity bound (step 15): the orders above firstOrders
// bounded against the reference's values at the observations (q, in the
// workspace), with the all-orders sums made fine where the coarse ones leave
// high orders. Where the reference cannot serve, every order is left.
HighOrderBounds boundByConcavity(const TreeFit &fit, const PreparedNode &sample,
                                 NodeSums &projections, int firstOrders, Cheapest reference,
                                 std::vector<double> &q, NodeBoundsMemo &memo,
                                 const std::vector<double> *previous = nullptr) {
    NegativePartMemo &negativePart = memo.negativePart;
    const KernelLevel level = fit.level;
    const double penalty = fit.penalty;
    TransformTables *tables = fit.tables;
    const IntervalNode *node = sample.node;
    const std::vector<double> &x = sample.x, &w = sample.w;
    const int n = sample.n, padded = sample.padded;
    const double L = sample.L, R = sample.R;
    const int K = projections.K, finiteOrders = projections.finiteOrders;
    const int directOrders = projections.directOrders;
    const std::vector<double> &a = projections.a, &aError = projections.aError;
    const std::vector<double> &unweighted = projections.unweighted;
    ChebyshevSums &allOrders = projections.allOrders;
    ObservationAngles &angles = projections.angles;
    SumsAccuracy &sumsAccuracy = projections.sumsAccuracy;
    const double referenceCost = reference.cost;

    HighOrderBounds high;
    std::vector<double> &lower = high.lower;
    int &highestLeft = high.highestLeft;
    highestLeft = finiteOrders;
    // Order 1 is c0 at every position: its one value stands for all of them.
    const bool constantReference = reference.order == 1;
    q.resize(constantReference ? 1 : n);
    if (constantReference)
        q[0] = node->coeffs[0][0];
    else
        clenshawAtPositions(level, x.data(), n, node->coeffs[reference.order - 1], reference.order,
                            q.data());
    const double qFloor = bounds::referenceFloor * (n / (R - L));
    bool usable = std::isfinite(referenceCost) && qFloor > 0 && std::isfinite(qFloor);
    for (size_t j = 0; j < q.size() && usable; ++j) {
        if (!(q[j] >= qFloor)) q[j] = qFloor;  // any positive reference will do
        if (!std::isfinite(q[j])) usable = false;
    }
    if (!usable) return high;
    fit.progress->poll(static_cast<double>(n) * reference.order);
    // The all-orders sums of the bound share the angles; without them only
    // the rare negative-part charge needs angles, and makes its own.
    if (angles.theta.empty() && finiteOrders > tuning::allOrderSumsFrom)
        angles = observationAngles(x.data(), n);
    // (The unit sums serve the constant reference only.)
    auto boundsAgainst = [&](const ReferenceFit &reference, const std::vector<double> *held) {
        const bool unitSums = reference.constant && !unweighted.empty();
        return likelihoodLowerBounds(
            level,
            NodeSample{/*x=*/x.data(), /*w=*/w.data(), /*n=*/n, /*padded=*/padded,
                       /*left=*/L, /*right=*/R},
            NodeProjections{/*a=*/a.data(), /*aError=*/aError.data(), /*K=*/finiteOrders,
                            /*unweightedSums=*/unitSums ? unweighted.data() : nullptr},
            reference, /*fromOrder=*/firstOrders + 1, {penalty, referenceCost, held},
            AllOrdersContext{/*angles=*/&angles, /*accuracy=*/sumsAccuracy, /*tables=*/tables,
                             /*negativePartMemo=*/&negativePart, /*progress=*/fit.progress});
    };
    // Each bound after the first passes over the orders those before settle.
    const double work = static_cast<double>(n) * K;
    auto bound = [&](const std::vector<double> *held) {
        lower = boundsAgainst(ReferenceFit{/*q=*/q.data(), /*constant=*/constantReference}, held);
        fit.progress->poll(work);
        highestLeft = highestOrderLeft(lower, firstOrders, finiteOrders, penalty, referenceCost);
    };
    bound(previous);
    if (sumsAccuracy == SumsAccuracy::Coarse &&
        highestLeft > firstOrders + tuning::negativePartAbove) {
        // The coarse sums left high orders: again with the fine ones.
        sumsAccuracy = SumsAccuracy::Fine;
        allOrders = chebyshevSumsAllOrders(level, x.data(), w.data(), n, K, &angles,
                                           SumsAccuracy::Fine, tables);
        fit.progress->poll(work);
        if (!allOrders.sums.empty()) {
            takeAllOrderSums(sample, projections, std::max(projections.exactUpTo, directOrders));
            const std::vector<double> coarse = lower;
            bound(&coarse);
        }
    }
    // Still high orders left, with the negative part's charge made: again
    // against the reference raised where that charge falls (step 15 (k)).
    if (highestLeft > firstOrders + tuning::raisedReferenceAbove && negativePart.made &&
        !negativePart.bound.empty() && !memo.raisedSettlesLittle) {
        const int left = highestLeft;
        std::vector<double> raised(n);
        const double perWidth = n / (R - L);
        for (int j = 0; j < n; ++j) {
            const double base = constantReference ? q[0] : q[j];
            const double lift = tuning::raisedReferenceFactor * perWidth * negativePart.bound[j];
            raised[j] = lift > base && std::isfinite(lift) ? lift : base;
        }
        lower = boundsAgainst(ReferenceFit{/*q=*/raised.data(), /*constant=*/false}, &lower);
        highestLeft = highestOrderLeft(lower, firstOrders, finiteOrders, penalty, referenceCost);
        memo.raisedSettlesLittle = tuning::widenWhileSettlingShare * (left - highestLeft) < left;
    }
    return high;
}

// Returns how many orders the concavity or block bound settled.
int fitSeveralOrders(const TreeFit &fit, IntervalNode *node, int K, int parentCheapest,
                     NodeWorkspace &workspace) {
    const KernelLevel level = fit.level;
    const double *data = fit.data;
    const PreparedNode sample = prepareNode(fit, node, workspace.points);
    fit.progress->poll(sample.n);
    const std::vector<double> &x = sample.x;
    const NodeFacts facts{sample.n, K, fit.coverage, fit.penalty, sample.inside, parentCheapest};
    const NodeRoute route = routeFor(facts);
    NodeSums projections = projectNode(fit, sample, route, K);
    fit.progress->poll(static_cast<double>(sample.n) * K);
    const std::vector<double> &a = projections.a;
    const int finiteOrders = projections.finiteOrders;

    if (route.fits == NodeFits::EveryOrderExactly) {
        for (int k = 1; k <= K; ++k) {
            fitOrderExactly(level, node, data, a.data(), k, false, x.data());
            fit.progress->poll(static_cast<double>(sample.n) * k);
        }
        return 0;
    }

    fitOrderExactly(level, node, data, a.data(), 1, false, x.data());
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (int k = std::max(2, finiteOrders + 1); k <= K; ++k) node->likelihoods[k - 1] = nan;
    if (route.fits == NodeFits::FiniteOrdersExactly) {
        // A position outside [-1, 1] has a NaN weight, or weight 0 with Chebyshev
        // values that overflow by order 3: at most order 2 is finite, and it is
        // fitted as it stands, without screening.
        for (int k = 2; k <= finiteOrders; ++k)
            fitOrderExactly(level, node, data, a.data(), k, false, x.data());
        return 0;
    }
    if (finiteOrders < 2) return 0;

    if (route.infinitePenalty) {
        // Under an infinite penalty every cost is +inf or NaN: the pruning takes
        // no order, whatever the likelihoods, and order 1 stands for the node.
        for (int k = 2; k <= finiteOrders; ++k) node->likelihoods[k - 1] = 0.0;
        return 0;
    }

    if (finiteOrders == 2 && projections.exactUpTo >= 2) {
        // Order 2's exact fit finds its grid minimum at an end of the grid:
        // it costs less than screening it would.
        fitOrderExactly(level, node, data, a.data(), 2, false, x.data());
        return 0;
    }

    if (fit.coverage == FitCoverage::OwnPenalty &&
        std::all_of(sample.w.begin(), sample.w.begin() + sample.n,
                    [](double weight) { return weight == 0; })) {
        // Every observation at an end of the node (x = +-1 weighs 0: tied
        // values on a split point), so every projection is +-0 and every
        // order's fit zero: its grid minimum +-0 (no correction), h = +-0 not
        // positive (no scaling), every value raised to realmin. Each order's
        // likelihood is order 1's to the bit, and under the call's own
        // penalty (>= 0) every higher order costs more.
        for (int k = 2; k <= finiteOrders; ++k) node->likelihoods[k - 1] = node->likelihoods[0];
        return 0;
    }

    const BoundStart start =
        firstBoundFor(facts, route, finiteOrders, !projections.blockSums.empty());
    if (start.bound == FirstBound::None) {
        screenAndFit(fit, sample, projections, finiteOrders);
        return 0;
    }
    // Screen and fit the first orders, take the cheapest fitted one as the
    // reference, and settle every higher order whose likelihood bound
    // already costs more than that order; screen only up to the highest left.
    int firstOrders = start.firstOrders;
    if (firstOrders > 1) screenAndFit(fit, sample, projections, firstOrders);
    Cheapest reference = cheapestFitted(node, fit.penalty, firstOrders);
    // A reference at the top of its window is a poor one where the best order
    // is far above it: the bound then leaves every order up to about where
    // that best one lies. Widen the window while its cheapest order sits in
    // its top quarter (any fitted order is a valid reference).
    if (start.bound == FirstBound::ConcavityAfterFirstOrders)
        while (4 * reference.order > 3 * firstOrders && firstOrders < finiteOrders &&
               firstOrders < tuning::widestFirstWindow) {
            firstOrders = std::min(2 * firstOrders, finiteOrders);
            screenAndFit(fit, sample, projections, firstOrders);
            reference = cheapestFitted(node, fit.penalty, firstOrders);
        }
    NodeBoundsMemo memo;
    HighOrderBounds high =
        start.bound == FirstBound::BlockBound
            ? boundByBlocks(fit, sample, projections, firstOrders, reference.cost)
            : boundByConcavity(fit, sample, projections, firstOrders, reference,
                               workspace.reference, memo);
    fit.progress->poll(static_cast<double>(sample.n) * K);
    // The bound still leaves orders far above the window (a reference well
    // below a high best order: the claw's root at n = 1e6, best at order 91,
    // whose cheapest of orders 1 to 16 is not at the window's top): the
    // window doubles, and where that finds a cheaper order the bound is made
    // again against it. Each order keeps the larger of its bounds. Those
    // orders were to be screened anyway; the window only screens some first,
    // and widens only while it is a small share of them, while its cheapest
    // order is in its upper half (the costs still falling: not next to a
    // pole, whose top nodes are best at order 1), and while each bound
    // against a cheaper order settles a sixteenth of those left.
    if (start.bound == FirstBound::ConcavityAfterFirstOrders)
        while (high.highestLeft > firstOrders + tuning::widenWhenLeftAbove &&
               high.highestLeft > tuning::widenWhenLeftTimes * firstOrders &&
               2 * reference.order > firstOrders && firstOrders < finiteOrders &&
               firstOrders < tuning::widestFirstWindow) {
            firstOrders = std::min(2 * firstOrders, finiteOrders);
            screenAndFit(fit, sample, projections, firstOrders);
            const Cheapest wider = cheapestFitted(node, fit.penalty, firstOrders);
            if (wider.order == reference.order) break;
            reference = wider;
            HighOrderBounds again =
                boundByConcavity(fit, sample, projections, firstOrders, reference,
                                 workspace.reference, memo, &high.lower);
            fit.progress->poll(static_cast<double>(sample.n) * K);
            // (again holds the larger of both bounds; either may be empty, where
            // its reference could not serve.)
            if (!again.lower.empty()) high.lower = std::move(again.lower);
            if (high.lower.empty()) break;
            const int left = high.highestLeft;
            high.highestLeft = highestOrderLeft(high.lower, firstOrders, finiteOrders, fit.penalty,
                                                reference.cost);
            // A cheaper reference that settles few more orders (the best order
            // genuinely high, as in heavily tied data): no further widening.
            if (tuning::widenWhileSettlingShare * (left - high.highestLeft) < left) break;
        }
    if (high.highestLeft > firstOrders) screenAndFit(fit, sample, projections, high.highestLeft);
    // The rest cost more than the reference even at their lower bounds, which
    // stand as their estimates.
    for (int k = high.highestLeft + 1; k <= finiteOrders; ++k)
        node->likelihoods[k - 1] = high.lower[k];
    return finiteOrders - high.highestLeft;
}

// Under the call's own penalty every order above the cheapest fitted one
// costs more than it (exactly or at its bound), and every order below it too:
// the pruning, which takes the first order of least cost, takes it from the
// orders up to it alone. The node keeps only those, so the tree holds no
// K-long arrays for orders never fitted (at n = 1e6 with the defaults they
// were half the peak memory). The short arrays are made before the long
// ones go, so a failed allocation leaves the node as it was.
void keepOrdersUpTo(IntervalNode *node, int orders) {
    if (orders >= node->maxPolyOrder) return;
    std::unique_ptr<double[]> likelihoods(new double[orders]);
    std::unique_ptr<double *[]> coeffs(new double *[orders]);
    for (int k = 0; k < orders; ++k) {
        likelihoods[k] = node->likelihoods[k];
        coeffs[k] = node->coeffs[k];
    }
    for (int k = orders; k < node->maxPolyOrder; ++k) delete[] node->coeffs[k];
    delete[] node->likelihoods;
    delete[] node->coeffs;
    node->likelihoods = likelihoods.release();
    node->coeffs = coeffs.release();
    node->maxPolyOrder = orders;
}

void fitTree(const TreeFit &fit, IntervalNode *node, int depth, NodeWorkspace &workspace,
             int parentCheapest = 0) {
    fit.progress->poll(node->nObs);
    int K = node->nObs < fit.maxPolyOrder ? node->nObs : fit.maxPolyOrder;
    if (K <= 0) K = 1;
    node->maxPolyOrder = K;
    node->likelihoods = new double[K];
    node->coeffs = new double *[K]();

    int settled = 0;
    if (K == 1)
        fitSingleOrder(node);
    else
        settled = fitSeveralOrders(fit, node, K, parentCheapest, workspace);
    if (FitCounts *counts = fit.counts) {
        if (static_cast<int>(counts->orders.size()) <= depth) {
            counts->orders.resize(depth + 1, 0.0);
            counts->settledByBound.resize(depth + 1, 0.0);
            counts->fitted.resize(depth + 1, 0.0);
        }
        counts->orders[depth] += K;
        counts->settledByBound[depth] += settled;
        for (int k = 1; k <= K; ++k) counts->fitted[depth] += node->coeffs[k - 1] != nullptr;
    }

    const int cheapest = cheapestFitted(node, fit.penalty, node->maxPolyOrder).order;
    if (fit.coverage == FitCoverage::OwnPenalty) keepOrdersUpTo(node, cheapest);
    if (fit.growToWidth > 0) splitNode(node, fit.growToWidth, fit.data);
    // A leaf's observations are settled.
    if (!node->leftChild && !node->rightChild) fit.progress->done += node->nObs;
    if (node->leftChild) fitTree(fit, node->leftChild, depth + 1, workspace, cheapest);
    if (node->rightChild) fitTree(fit, node->rightChild, depth + 1, workspace, cheapest);
    if (fit.releaseBelowPieces) {
        pruneNode(node, fit.penalty);  // a leaf too: its parent reads its cost
        if (node->optPolyOrder != -1 && node->leftChild) {
            // Without children the node decides the same: its cheapest cost
            // is at most realmax, which stands for the missing children.
            freeTree(node->leftChild);
            freeTree(node->rightChild);
            node->leftChild = nullptr;
            node->rightChild = nullptr;
        }
    }
}

}  // namespace

void fitPolysOnTree(IntervalNode *node, int maxPolyOrder, const double *data,
                    const FitOptions &options) {
    // The point query holds for penalties >= 0 and +inf only; any other value
    // is served by the tree for every penalty >= 0 (a NaN penalty chooses order 1).
    FitCoverage coverage = options.coverage;
    if (coverage == FitCoverage::OwnPenalty && !(options.penalty >= 0))
        coverage = FitCoverage::NonNegativePenalties;
    // The all-orders sums' twiddles, made at the root (the longest transform)
    // and shared by every node's sums.
    TransformTables tables;
    NodeWorkspace workspace;
    const std::vector<double> grid = screeningGrid();
    TreeProgress progress;
    progress.sink = options.progress;
    progress.total = node->nObs;
    const TreeFit fit{data,
                      maxPolyOrder,
                      coverage,
                      options.penalty,
                      options.level,
                      grid,
                      &tables,
                      options.counts,
                      options.growToWidth,
                      options.releaseBelowPieces && coverage == FitCoverage::OwnPenalty,
                      &progress};
    fitTree(fit, node, 0, workspace);
    progress.done = progress.total;
    progress.report();
}

}  // namespace pwpoly
