/*
 * Checks two decisions that are made in sequence for a node: routeFor turns its facts into a
 * route, and firstBoundFor takes those facts, that route and the number of finite orders and says
 * which bound comes first and after how many orders. One table pins both answers on each side of
 * the thresholds, with every order finite. A second lowers the number of finite orders while the
 * route stays as chosen. A grid then checks that the two answers agree with each other, without
 * stating what each should be. The route must come first, because its pass also tells
 * firstBoundFor whether block sums were made.
 */
#include "fit/node_route.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "common/tuning.h"

namespace pwpoly {
namespace {

const double inf = std::numeric_limits<double>::infinity();
// NaN is neither infinite nor greater or less than any number. Rows with it therefore expect no
// infinitePenalty and none of the extra sums that a finite penalty >= 0 would get.
const double nan = std::numeric_limits<double>::quiet_NaN();

// The three overloads serve failure messages only. Their switches have no default, so a compiler
// that warns about unhandled enumerators can point here when one is added.
const char *name(NodeFits fits) {
    switch (fits) {
        case NodeFits::EveryOrderExactly:
            return "EveryOrderExactly";
        case NodeFits::FiniteOrdersExactly:
            return "FiniteOrdersExactly";
        case NodeFits::Screened:
            return "Screened";
    }
    // Reached only by a value outside the enumerators, which a failing test may well hold; the
    // message then still prints.
    return "?";
}

const char *name(ProjectionPass pass) {
    switch (pass) {
        case ProjectionPass::ExactBelow:
            return "ExactBelow";
        case ProjectionPass::WithUnitSums:
            return "WithUnitSums";
        case ProjectionPass::WithBlockSums:
            return "WithBlockSums";
    }
    return "?";
}

const char *name(FirstBound bound) {
    switch (bound) {
        case FirstBound::None:
            return "None";
        case FirstBound::ConcavityAfterFirstOrders:
            return "ConcavityAfterFirstOrders";
        case FirstBound::ConcavityOrderOneReference:
            return "ConcavityOrderOneReference";
        case FirstBound::BlockBound:
            return "BlockBound";
    }
    return "?";
}

// Short names keep the rows readable. In the tables only own ever leads to a bound; nonNegative
// and all are screened in full, and every is not screened at all.
const FitCoverage own = FitCoverage::OwnPenalty;
const FitCoverage nonNegative = FitCoverage::NonNegativePenalties;
const FitCoverage all = FitCoverage::AllPenalties;
const FitCoverage every = FitCoverage::EveryOrder;

// The thresholds under test (common/tuning.h), so that a retune keeps each
// row at its edge.
const int exclusionAbove = tuning::exclusionAbove;
// The rows also lean on how the thresholds lie to each other and to the plain numbers in them. For
// instance, 40 must be above blockFirst and not above exclusionAbove, allOrdersFrom must be above
// exclusionAbove, and blockFrom - 1 must be above smallNode. A retune that breaks one of these
// moves rows onto another branch, and their expectations then need a new look.
const int smallNode = tuning::smallNodeObservations;
const int blockFrom = tuning::blockBoundFrom;
const int blockFirst = tuning::blockBoundFirstOrders;
const int allOrdersFrom = tuning::allOrderSumsFrom;
const int exactFirst = tuning::exactOrdersFirst;
const int beforeExclusion = tuning::ordersBeforeExclusion;

// Holds the answers of both functions: the fields up to infinitePenalty are compared with the
// route, the last two with what firstBoundFor returns.
struct Expected {
    NodeFits fits;
    ProjectionPass pass;
    // Follows the kind of route. It is K for a node that is not screened, 2 for a screened node
    // whose pass makes unit or block sums, and the tuning constant for a screened ExactBelow pass.
    // The constant is not cut down to K: the row with n = 5 and K = 2 still expects it whole.
    int exactFirst;
    bool allOrderSums, orderOneReference, infinitePenalty;
    // The bound with every order finite (and the block sums made where the
    // pass makes them); firstOrders 0 where the node never reaches a bound:
    // not screened, an infinite penalty, or two orders (fitted at once).
    FirstBound bound;
    // Where bound is None and the node does get as far as asking, this is the full count: None
    // with 40 means that all 40 orders are screened and nothing is excluded.
    int firstOrders;
};

struct Case {
    // Rows fill the facts by position. Observations and orders are neighbours and both plain
    // counts, so swapping them still compiles and tests another node.
    NodeFacts facts;  // observations, orders, coverage, penalty, inside, parentCheapest
    Expected route;
    const char *why;
};

// Has the same value as None but reads differently in a row: the node stops before a bound is
// asked for. Only firstOrders = 0 tells the test which of the two is meant.
const FirstBound unreached = FirstBound::None;

// Each row: the facts {n, K, coverage, penalty, inside, parentCheapest}; the
// route {fits, pass, exactFirst, allOrderSums, orderOneReference,
// infinitePenalty, bound, firstOrders}; why.
const Case routeCases[] = {
    // Not screened.
    {{1000, 40, every, 0.0, true, 0},
     {NodeFits::EveryOrderExactly, ProjectionPass::ExactBelow, 40, false, false, false, unreached,
      0},
     "every order for the dump: all summed exactly, no bound"},
    {{1000, 2, every, 0.0, true, 0},
     {NodeFits::EveryOrderExactly, ProjectionPass::WithUnitSums, 2, false, false, false, unreached,
      0},
     "two exact orders take the pass with the unit sums, unread here"},
    {{smallNode, exclusionAbove + 1, every, 3.0, true, 1},
     {NodeFits::EveryOrderExactly, ProjectionPass::ExactBelow, exclusionAbove + 1, false, false,
      false, unreached, 0},
     "the coverage decides before the counts: no order-1 reference, no bound"},
    {{100, 40, own, 3.0, false, 0},
     {NodeFits::FiniteOrdersExactly, ProjectionPass::ExactBelow, 40, false, false, false, unreached,
      0},
     "a position outside [-1, 1]: fitted as it stands, even where order 1 would be the reference"},
    {{blockFrom, 40, own, 3.0, false, 0},
     {NodeFits::FiniteOrdersExactly, ProjectionPass::ExactBelow, 40, false, false, false, unreached,
      0},
     "outside positions and many observations: no block sums"},
    {{100, 2, own, 3.0, false, 0},
     {NodeFits::FiniteOrdersExactly, ProjectionPass::WithUnitSums, 2, false, false, false,
      unreached, 0},
     "outside positions, two orders: the unit-sums pass"},

    // The order-1 reference: few observations, or a parent best at order 1.
    {{smallNode, 40, own, 3.0, true, 0},
     {NodeFits::Screened, ProjectionPass::WithUnitSums, 2, false, true, false,
      FirstBound::ConcavityOrderOneReference, 1},
     "exactly smallNodeObservations: order 1 is the reference at once"},
    {{smallNode + 1, 40, own, 3.0, true, 0},
     {NodeFits::Screened, ProjectionPass::ExactBelow, exactFirst, false, false, false,
      FirstBound::None, 40},
     "one observation more: every order is screened"},
    {{smallNode + 1, 40, own, 3.0, true, 1},
     {NodeFits::Screened, ProjectionPass::WithUnitSums, 2, false, true, false,
      FirstBound::ConcavityOrderOneReference, 1},
     "a larger node whose parent was best at order 1"},
    {{smallNode + 1, 40, own, 3.0, true, 2},
     {NodeFits::Screened, ProjectionPass::ExactBelow, exactFirst, false, false, false,
      FirstBound::None, 40},
     "a parent best at order 2 leaves the node to the screening"},
    {{smallNode, exclusionAbove, own, 3.0, true, 0},
     {NodeFits::Screened, ProjectionPass::WithUnitSums, 2, false, true, false,
      FirstBound::ConcavityOrderOneReference, 1},
     "exactly exclusionAbove orders still take order 1 as the reference"},
    {{2, 2, own, 3.0, true, 0},
     {NodeFits::Screened, ProjectionPass::WithUnitSums, 2, false, true, false, unreached, 0},
     "two observations: orders 0 and 1 exact, order 2 fitted at once"},

    // More than exclusionAbove orders: the first orders, then the concavity bound.
    {{smallNode, exclusionAbove + 1, own, 3.0, true, 0},
     {NodeFits::Screened, ProjectionPass::ExactBelow, exactFirst, false, false, false,
      FirstBound::ConcavityAfterFirstOrders, beforeExclusion},
     "one order more than exclusionAbove: screen the first ones, then bound"},
    {{smallNode + 1, exclusionAbove + 1, own, 3.0, true, 1},
     {NodeFits::Screened, ProjectionPass::ExactBelow, exactFirst, false, false, false,
      FirstBound::ConcavityAfterFirstOrders, beforeExclusion},
     "many orders outweigh the parent's order 1"},
    {{blockFrom, allOrdersFrom, own, 3.0, true, 0},
     {NodeFits::Screened, ProjectionPass::ExactBelow, exactFirst, false, false, false,
      FirstBound::ConcavityAfterFirstOrders, beforeExclusion},
     "exactly allOrderSumsFrom orders: every order summed directly"},
    {{blockFrom, allOrdersFrom + 1, own, 3.0, true, 0},
     {NodeFits::Screened, ProjectionPass::ExactBelow, exactFirst, true, false, false,
      FirstBound::ConcavityAfterFirstOrders, beforeExclusion},
     "one order more: the all-orders sums stand for the high orders"},
    {{blockFrom, allOrdersFrom + 1, own, 0.0, true, 0},
     {NodeFits::Screened, ProjectionPass::ExactBelow, exactFirst, true, false, false,
      FirstBound::ConcavityAfterFirstOrders, beforeExclusion},
     "a zero penalty is finite and not negative: the all-orders sums too"},

    // The block bound: many observations, more than blockBoundFirstOrders orders.
    {{blockFrom, 40, own, 3.0, true, 0},
     {NodeFits::Screened, ProjectionPass::WithBlockSums, 2, false, false, false,
      FirstBound::BlockBound, blockFirst},
     "exactly blockBoundFrom observations: the block sums and bound"},
    {{blockFrom - 1, 40, own, 3.0, true, 0},
     {NodeFits::Screened, ProjectionPass::ExactBelow, exactFirst, false, false, false,
      FirstBound::None, 40},
     "one observation fewer: every order is screened"},
    {{blockFrom, blockFirst + 1, own, 3.0, true, 0},
     {NodeFits::Screened, ProjectionPass::WithBlockSums, 2, false, false, false,
      FirstBound::BlockBound, blockFirst},
     "one order above the block bound's first orders"},
    {{blockFrom, blockFirst, own, 3.0, true, 0},
     {NodeFits::Screened, ProjectionPass::ExactBelow, exactFirst, false, false, false,
      FirstBound::None, blockFirst},
     "only the first orders: nothing left to bound"},
    {{blockFrom, exclusionAbove, own, 3.0, true, 0},
     {NodeFits::Screened, ProjectionPass::WithBlockSums, 2, false, false, false,
      FirstBound::BlockBound, blockFirst},
     "exactly exclusionAbove orders: still the block bound"},
    {{blockFrom, exclusionAbove + 1, own, 3.0, true, 0},
     {NodeFits::Screened, ProjectionPass::ExactBelow, exactFirst, false, false, false,
      FirstBound::ConcavityAfterFirstOrders, beforeExclusion},
     "one order more: the concavity bound instead"},
    {{blockFrom, 40, own, 3.0, true, 1},
     {NodeFits::Screened, ProjectionPass::WithUnitSums, 2, false, true, false,
      FirstBound::ConcavityOrderOneReference, 1},
     "a parent best at order 1 comes before the block bound"},

    // Penalties that are not finite.
    {{1000, 40, own, inf, true, 0},
     {NodeFits::Screened, ProjectionPass::ExactBelow, exactFirst, false, false, true, unreached, 0},
     "+inf: orders 2 and up get 0.0 without screening"},
    {{smallNode, 40, own, inf, true, 0},
     {NodeFits::Screened, ProjectionPass::WithUnitSums, 2, false, true, true, unreached, 0},
     "+inf in a small node: the order-1 pass, then the shortcut"},
    {{blockFrom, 40, own, inf, true, 0},
     {NodeFits::Screened, ProjectionPass::ExactBelow, exactFirst, false, false, true, unreached, 0},
     "+inf: no block sums"},
    {{blockFrom, allOrdersFrom + 1, own, inf, true, 0},
     {NodeFits::Screened, ProjectionPass::ExactBelow, exactFirst, false, false, true, unreached, 0},
     "+inf: no all-orders sums"},
    {{blockFrom, 40, own, nan, true, 0},
     {NodeFits::Screened, ProjectionPass::ExactBelow, exactFirst, false, false, false,
      FirstBound::None, 40},
     "NaN: no block bound, no shortcut (fitPolysOnTree fits it for every penalty >= 0)"},
    {{blockFrom, allOrdersFrom + 1, own, nan, true, 0},
     {NodeFits::Screened, ProjectionPass::ExactBelow, exactFirst, false, false, false,
      FirstBound::ConcavityAfterFirstOrders, beforeExclusion},
     "NaN: no all-orders sums"},

    // Coverages for many penalties: screened in full, no bound.
    {{blockFrom, allOrdersFrom + 1, nonNegative, 3.0, true, 1},
     {NodeFits::Screened, ProjectionPass::ExactBelow, exactFirst, false, false, false,
      FirstBound::None, allOrdersFrom + 1},
     "every penalty >= 0: no bound, whatever the counts"},
    {{100, 40, all, -1.5, true, 0},
     {NodeFits::Screened, ProjectionPass::ExactBelow, exactFirst, false, false, false,
      FirstBound::None, 40},
     "every penalty: no order-1 reference in a small node"},
    {{5, 2, all, -1.5, true, 0},
     {NodeFits::Screened, ProjectionPass::ExactBelow, exactFirst, false, false, false, unreached,
      0},
     "two orders, many penalties: the exact-below pass of the first ten orders"},
};

// Rows name their counts through the thresholds, so the message gives n and K as numbers, which
// shows the edge that failed after a retune. It is built only when an expectation fails, as gtest
// evaluates the streamed part only then.
std::string describe(const Case &c) {
    return std::string(c.why) + " (n = " + std::to_string(c.facts.observations) +
           ", K = " + std::to_string(c.facts.orders) + ")";
}

// The rows fix which rule wins where several apply. More than exclusionAbove orders beat the
// order-1 reference, and that beats the block bound: with blockFrom observations and 40 orders, a
// parent best at order 1 gives WithUnitSums and one order before bounding, while parent 0 gives
// WithBlockSums and blockFirst orders.
TEST(NodeRoute, EachBranchOfTheLadderAtItsThresholdEdges) {
    for (const Case &c : routeCases) {
        const NodeRoute route = routeFor(c.facts);
        const Expected &e = c.route;
        // The name printed is that of the route returned; the one expected can be read in the row
        // that the description points to.
        EXPECT_EQ(route.fits, e.fits) << describe(c) << ": " << name(route.fits);
        EXPECT_EQ(route.pass, e.pass) << describe(c) << ": " << name(route.pass);
        EXPECT_EQ(route.exactFirst, e.exactFirst) << describe(c);
        EXPECT_EQ(route.allOrderSums, e.allOrderSums) << describe(c);
        EXPECT_EQ(route.orderOneReference, e.orderOneReference) << describe(c);
        EXPECT_EQ(route.infinitePenalty, e.infinitePenalty) << describe(c);
        // Such a row has no bound to compare, so firstBoundFor is not called for it. The check
        // makes sure that the 0 is earned by the facts and is not just a way to leave out the
        // second half of the row.
        if (e.firstOrders == 0) {
            // A row that claims no bound must really stop before one.
            EXPECT_TRUE(route.fits != NodeFits::Screened || route.infinitePenalty ||
                        c.facts.orders == 2)
                << describe(c);
            continue;
        }
        // Passing K as the number of finite orders stands for projections without a NaN. The last
        // argument repeats what the pass implies: block sums exist exactly where the pass was the
        // one that makes them.
        const BoundStart start = firstBoundFor(c.facts, route, c.facts.orders,
                                               route.pass == ProjectionPass::WithBlockSums);
        EXPECT_EQ(start.bound, e.bound) << describe(c) << ": " << name(start.bound);
        EXPECT_EQ(start.firstOrders, e.firstOrders) << describe(c);
    }
}

TEST(NodeRoute, FirstBoundFollowsTheFiniteOrdersNotTheOrders) {
    // A NaN projection leaves fewer finite orders than K; the bound is chosen
    // from those.
    struct BoundCase {
        // The facts keep the full K, since the route is chosen from them before the finite orders
        // are counted.
        NodeFacts facts;
        // At most K. In the rows that expect None, firstOrders equals this number and not K,
        // because only the finite orders are left to screen.
        int finiteOrders;
        FirstBound bound;
        int firstOrders;
        const char *why;
    };
    // Two rows show the route and the bound parting ways. With blockFrom observations and 40
    // orders the route asks for block sums, yet if only blockFirst orders are finite, none lies
    // above the first ones and the bound is None. With smallNode observations and exclusionAbove +
    // 1 orders the route is ExactBelow without an order-1 reference, yet 40 finite orders are few
    // enough for order 1 to become the reference after all.
    const BoundCase cases[] = {
        {{smallNode + 1, exclusionAbove + 1, own, 3.0, true, 0},
         exclusionAbove + 1,
         FirstBound::ConcavityAfterFirstOrders,
         beforeExclusion,
         "every order finite"},
        {{smallNode + 1, exclusionAbove + 1, own, 3.0, true, 0},
         exclusionAbove,
         FirstBound::None,
         exclusionAbove,
         "exclusionAbove finite orders: screened in full"},
        {{smallNode, exclusionAbove + 1, own, 3.0, true, 0},
         40,
         FirstBound::ConcavityOrderOneReference,
         1,
         "few observations: order 1 is the reference, though ten orders were summed exactly"},
        {{blockFrom, 40, own, 3.0, true, 0},
         blockFirst + 1,
         FirstBound::BlockBound,
         blockFirst,
         "one finite order above the block bound's first ones"},
        {{blockFrom, 40, own, 3.0, true, 0},
         blockFirst,
         FirstBound::None,
         blockFirst,
         "no finite order above them"},
        {{blockFrom, 40, nonNegative, 3.0, true, 0},
         40,
         FirstBound::None,
         40,
         "many penalties: never a bound"},
    };
    for (const BoundCase &c : cases) {
        const NodeRoute route = routeFor(c.facts);
        // The block sums are reported as made even where too few finite orders remain to use them,
        // so the function itself has to decline the block bound.
        const BoundStart start = firstBoundFor(c.facts, route, c.finiteOrders,
                                               route.pass == ProjectionPass::WithBlockSums);
        EXPECT_EQ(start.bound, c.bound) << c.why << ": " << name(start.bound);
        EXPECT_EQ(start.firstOrders, c.firstOrders) << c.why;
    }
}

TEST(NodeRoute, ExtraSumsAreMadeOnlyWhereTheBoundThatReadsThemRuns) {
    // Over a grid of facts around every threshold: the pass and the
    // all-orders sums agree with the bound the node then reaches (with every
    // order finite), and a node that is not screened sums every order exactly.
    const int counts[] = {2,
                          3,
                          blockFirst,
                          blockFirst + 1,
                          exclusionAbove,
                          exclusionAbove + 1,
                          allOrdersFrom,
                          allOrdersFrom + 1,
                          smallNode,
                          smallNode + 1,
                          blockFrom - 1,
                          blockFrom,
                          100000};
    const FitCoverage coverages[] = {own, nonNegative, all, every};
    // 1e300 is huge but still finite and has to be treated like 3.0, not like inf. Each penalty
    // meets each coverage, including pairs that the tables leave out, such as -1.5 with own.
    const double penalties[] = {0.0, 3.0, 1e300, inf, nan, -1.5};
    for (int n : counts) {
        for (int K : counts) {
            // More orders than observations are left out: n = 3 runs with K = 2 and K = 3 but not
            // with K = 100000. Each pair that remains runs through 4 * 6 * 2 * 3 = 144
            // combinations of the other facts.
            if (K > n) continue;
            for (FitCoverage coverage : coverages) {
                for (double penalty : penalties) {
                    for (bool inside : {true, false}) {
                        for (int parent : {0, 1, 2}) {
                            const NodeFacts facts{n, K, coverage, penalty, inside, parent};
                            const NodeRoute route = routeFor(facts);
                            // Built for each combination, not just on failure, because the checks
                            // below share it. The grid has no description of its own, so this text
                            // is the only way to find the facts that failed.
                            const std::string where =
                                "n = " + std::to_string(n) + ", K = " + std::to_string(K) +
                                ", coverage " + std::to_string(static_cast<int>(coverage)) +
                                ", penalty " + std::to_string(penalty) + ", inside " +
                                std::to_string(inside) + ", parent " + std::to_string(parent);
                            // With every order already summed exactly, there is nothing to screen,
                            // so a flag left set would ask for work that nobody reads. The later
                            // checks concern screened nodes only.
                            if (route.fits != NodeFits::Screened) {
                                EXPECT_EQ(route.exactFirst, K) << where;
                                EXPECT_FALSE(route.allOrderSums || route.orderOneReference ||
                                             route.infinitePenalty)
                                    << where;
                                continue;
                            }
                            // Those passes sum every order directly.
                            if (route.pass != ProjectionPass::ExactBelow) {
                                EXPECT_FALSE(route.allOrderSums) << where;
                            }
                            // Taking order 1 as the reference goes with exactly two exact sums,
                            // whatever the penalty. This is checked before the infinite penalties
                            // leave, since a small node with +inf keeps the reference.
                            if (route.orderOneReference) {
                                EXPECT_EQ(route.exactFirst, 2) << where;
                            }
                            // The same two cases that the route table marks with firstOrders 0.
                            // They leave only here, so the checks on the route above still cover
                            // them.
                            if (route.infinitePenalty || K == 2) continue;
                            const FirstBound bound =
                                firstBoundFor(facts, route, K,
                                              route.pass == ProjectionPass::WithBlockSums)
                                    .bound;
                            // Block sums made for a node that then took another bound would be
                            // wasted, so this pass has to lead to the block bound whenever every
                            // order is finite.
                            if (route.pass == ProjectionPass::WithBlockSums) {
                                EXPECT_EQ(bound, FirstBound::BlockBound) << where;
                            }
                            // Holds in this direction only. The second table reaches the same
                            // bound after an ExactBelow pass, when 40 of more than exclusionAbove
                            // orders are finite.
                            if (route.pass == ProjectionPass::WithUnitSums) {
                                EXPECT_EQ(bound, FirstBound::ConcavityOrderOneReference) << where;
                            }
                            // The all-orders sums stand in for the high orders that were not
                            // summed directly, so they belong to nodes with so many orders that
                            // the first few are screened and the concavity bound then decides
                            // about the rest.
                            if (route.allOrderSums) {
                                EXPECT_EQ(bound, FirstBound::ConcavityAfterFirstOrders) << where;
                            }
                        }
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace pwpoly
