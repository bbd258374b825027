// A node's route through the fast fitting path: which sums its projections
// pass makes, which orders it fits without screening, and which bound
// settles its high orders. Every route ends in the exact fits of the orders
// that can win, so a route changes speed only, never a bit; the thresholds
// are those of common/tuning.h.
#ifndef PWPOLY_ESTIMATOR_NODE_ROUTE_H
#define PWPOLY_ESTIMATOR_NODE_ROUTE_H

#include "bounds/fit_coverage.h"

namespace pwpoly {

// What a node's route is decided from, all known before its projections.
struct NodeFacts {
    int observations;  // nObs
    int orders;        // K = min(nObs, maxPolyOrder), at least 2
    FitCoverage coverage;
    double penalty;      // read with FitCoverage::OwnPenalty alone
    bool inside;         // every position in [-1, 1] (none NaN or outside the node)
    int parentCheapest;  // the parent's cheapest fitted order; 0 at the root
};

// Which orders are fitted exactly without screening.
enum class NodeFits {
    // FitCoverage::EveryOrder: every order, for the debug dump.
    EveryOrderExactly,
    // A position outside [-1, 1]: order 1 and the orders whose projections
    // are finite (at most order 2), as they stand.
    FiniteOrdersExactly,
    // The screening, and the bounds below, choose the orders fitted.
    Screened,
};

// What the projections' one pass of the recurrence makes.
enum class ProjectionPass {
    // Orders below exactFirst exact, the others loose (projectionSumsExactBelow).
    ExactBelow,
    // Orders 0 and 1 exact, the others loose, with the unweighted sums of T_m
    // that the concavity bound against the constant order-1 fit needs
    // (projectionSumsWithUnitSums).
    WithUnitSums,
    // Orders 0 and 1 exact, the others loose, with the block bound's sums of
    // T_m over blocks of observations (projectionSumsWithBlockSums, step 17).
    WithBlockSums,
};

struct NodeRoute {
    NodeFits fits;
    ProjectionPass pass;
    // Orders summed exactly first: all K where the node is not screened.
    int exactFirst;
    // The concavity bound will run over more than allOrderSumsFrom orders:
    // the orders above directSumOrders come from the all-orders sums (coarse
    // first, step 16) where those are available. Never with a pass other
    // than ExactBelow (those passes are for at most exclusionAbove orders),
    // so such a node sums every order directly.
    bool allOrderSums;
    // The node takes the constant order-1 fit as the concavity bound's
    // reference before any screening (few observations, or a parent best at
    // order 1): it fits few other orders, if any.
    bool orderOneReference;
    // Under an infinite penalty (own penalty) every cost is +inf or NaN:
    // orders 2 and up get likelihood 0.0 without screening.
    bool infinitePenalty;
};

NodeRoute routeFor(const NodeFacts &facts);

// The bound that settles a screened node's high orders once its finite
// orders are known, or none.
enum class FirstBound {
    // Every finite order is screened.
    None,
    // Orders 1 .. ordersBeforeExclusion are screened and fitted, then the
    // concavity bound (step 15) runs against the cheapest fitted one.
    ConcavityAfterFirstOrders,
    // The concavity bound runs at once against the fitted order 1.
    ConcavityOrderOneReference,
    // Orders 1 .. blockBoundFirstOrders are screened and fitted, then the
    // block bound (step 17) runs against the cheapest fitted one.
    BlockBound,
};

struct BoundStart {
    FirstBound bound;
    // Orders screened and fitted before the bound (1: order 1 alone, fitted
    // already); with FirstBound::None, all finiteOrders.
    int firstOrders;
};

// For a screened node of the route, with finiteOrders >= 2 finite
// projections; haveBlockSums: its projections' pass made the block sums.
BoundStart firstBoundFor(const NodeFacts &facts, const NodeRoute &route, int finiteOrders,
                         bool haveBlockSums);

}  // namespace pwpoly

#endif
