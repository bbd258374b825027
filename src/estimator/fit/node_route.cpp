#include "fit/node_route.h"

#include <cmath>

#include "common/tuning.h"

namespace pwpoly {

NodeRoute routeFor(const NodeFacts &facts) {
    const int n = facts.observations, K = facts.orders;
    const double penalty = facts.penalty;
    const bool ownPenalty = facts.coverage == FitCoverage::OwnPenalty;
    NodeRoute route;
    route.fits = facts.coverage == FitCoverage::EveryOrder ? NodeFits::EveryOrderExactly
                 : !facts.inside                           ? NodeFits::FiniteOrdersExactly
                                                           : NodeFits::Screened;
    const bool screened = route.fits == NodeFits::Screened;

    // Where the concavity bound will settle the high orders (the call's own
    // finite penalty, many orders), only the orders screened before it are
    // summed directly; the rest come from the all-orders sums, in
    // O(n + K log K), with their bound (step 16 of screening_bounds.md).
    const bool excluding = screened && ownPenalty && penalty >= 0 && std::isfinite(penalty) &&
                           K > tuning::exclusionAbove;
    route.allOrderSums = excluding && K > tuning::allOrderSumsFrom;

    // A node that takes order 1 as the bound's reference fits few other
    // orders, if any: its sums past order 1 are loose at first. (Only a
    // screened node reaches a bound.)
    route.orderOneReference = screened && ownPenalty && K <= tuning::exclusionAbove &&
                              (n <= tuning::smallNodeObservations || facts.parentCheapest == 1);

    // A large node of few orders (as with 40) bounds its high orders by the
    // means of their fits over blocks of observations (step 17), whose sums
    // come from the projections' own pass: it screens only the low orders,
    // where its candidates almost always are.
    const bool blockBound = screened && ownPenalty && std::isfinite(penalty) &&
                            !route.orderOneReference && K <= tuning::exclusionAbove &&
                            K > tuning::blockBoundFirstOrders && n >= tuning::blockBoundFrom;

    // Where the orders are screened, only the low ones (where the candidates
    // almost always are) are summed exactly at first; the rest carry a bound.
    route.exactFirst = !screened                               ? K
                       : route.orderOneReference || blockBound ? 2
                                                               : tuning::exactOrdersFirst;
    // Two exact orders take the pass that also makes the sums of T_m the
    // order-1 reference needs (an unscreened node of two orders too, which
    // then leaves those sums unread).
    route.pass = blockBound              ? ProjectionPass::WithBlockSums
                 : route.exactFirst == 2 ? ProjectionPass::WithUnitSums
                                         : ProjectionPass::ExactBelow;

    route.infinitePenalty = screened && ownPenalty && std::isinf(penalty);
    return route;
}

BoundStart firstBoundFor(const NodeFacts &facts, const NodeRoute &route, int finiteOrders,
                         bool haveBlockSums) {
    const bool ownPenalty = facts.coverage == FitCoverage::OwnPenalty;
    // For the call's own penalty, many orders: screen and fit the low ones,
    // take the cheapest fitted order as the reference, and exclude every
    // higher order whose likelihood bound (step 15 of screening_bounds.md)
    // already costs more than that order. A node of few observations takes
    // order 1 as the reference at once: its bound costs far less than
    // screening the orders on the whole grid, and the penalty leaves such
    // nodes few candidates.
    if (ownPenalty && finiteOrders > tuning::exclusionAbove)
        return {FirstBound::ConcavityAfterFirstOrders, tuning::ordersBeforeExclusion};
    if (ownPenalty &&
        (facts.observations <= tuning::smallNodeObservations || route.orderOneReference))
        return {FirstBound::ConcavityOrderOneReference, 1};
    if (haveBlockSums && finiteOrders > tuning::blockBoundFirstOrders)
        return {FirstBound::BlockBound, tuning::blockBoundFirstOrders};
    return {FirstBound::None, finiteOrders};
}

}  // namespace pwpoly
