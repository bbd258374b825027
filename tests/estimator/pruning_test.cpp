#include "tree/pruning.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "common/constants.h"
#include "tree_fixtures.h"

namespace pwpoly {
namespace {

using testing::attachChildren;
using testing::makeFittedNode;

const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

void prune(IntervalNode *root, double penalty) {
    DensityEstPruneTree(root, nullptr, 0, penalty, 0);
}

// The likelihood that makes order k cost exactly `target` under `penalty`.
double likelihoodGivingCost(int k, double penalty, double target) {
    double likelihood = target - orderCost(k, penalty, 0.0);
    for (int step = 0; step < 64 && orderCost(k, penalty, likelihood) != target; ++step)
        likelihood =
            std::nextafter(likelihood, orderCost(k, penalty, likelihood) < target ? inf : -inf);
    return likelihood;
}

TEST(OrderCost, IsLn2TimesOrderPlusTwoPlusHalfPenaltyPerOrderPlusLikelihood) {
    EXPECT_EQ(orderCost(1, 0.5, 10.0), (std::log(2.0) * 3 + 0.25) + 10.0);
    EXPECT_EQ(orderCost(4, 0.0, -2.0), std::log(2.0) * 6 + 0.0 + -2.0);
    EXPECT_NEAR(orderCost(3, 2.0, 1.0), 5 * std::log(2.0) + 3.0 + 1.0, 1e-12);
}

TEST(DensityEstPruneTree, LeafWithOneOrderKeepsItAtItsOwnCost) {
    IntervalNode *leaf = makeFittedNode(0, 1, {7.5});
    prune(leaf, 0.5);
    EXPECT_EQ(leaf->optPolyOrder, 1);
    EXPECT_EQ(leaf->prunedCost, (std::log(2.0) * 3 + 0.5 * 0.5) + 7.5);
    freeTree(leaf);
}

TEST(DensityEstPruneTree, OwnBestFollowsTheStrictOrderedMinimum) {
    struct Case {
        std::vector<double> likelihoods;
        double penalty;
        int expectedOrder;
        double expectedCost;  // NaN: the cost of the expected order
        const char *why;
    };
    const double tied = likelihoodGivingCost(3, 0.0, orderCost(2, 0.0, 4.0));
    const Case cases[] = {
        {{10.0, 4.0, tied}, 0.0, 2, nan, "equal costs keep the lower order"},
        {{10.0, 4.0, 1.0}, 0.0, 3, nan, "a likelihood gain above ln 2 per order pays at penalty 0"},
        {{10.0, 4.0, 1.0}, 100.0, 1, nan, "a large penalty keeps the lowest order"},
        {{nan, 5.0}, 0.0, 2, nan, "a NaN cost is never taken"},
        {{nan}, 0.0, 1, realmax, "no usable order: order 1 at cost realmax"},
        {{2e300, 3e300}, 0.0, 1, realmax, "costs at or above realmax are never taken"},
        {{1.0, 0.5}, inf, 1, realmax, "penalty +inf: every cost is infinite"},
        {{1.0, 0.5}, nan, 1, realmax, "penalty NaN: every cost is NaN"},
    };
    for (const Case &c : cases) {
        IntervalNode *leaf = makeFittedNode(0, 1, c.likelihoods);
        prune(leaf, c.penalty);
        EXPECT_EQ(leaf->optPolyOrder, c.expectedOrder) << c.why;
        const double expectedCost =
            std::isnan(c.expectedCost)
                ? orderCost(c.expectedOrder, c.penalty, c.likelihoods[c.expectedOrder - 1])
                : c.expectedCost;
        EXPECT_EQ(leaf->prunedCost, expectedCost) << c.why;
        freeTree(leaf);
    }
}

TEST(DensityEstPruneTree, SplitSurvivesOnlyWhenTheChildrenCostStrictlyLess) {
    struct Case {
        double parentLikelihood;
        double leftLikelihood;
        double rightLikelihood;
        int expectedOrder;
        const char *why;
    };
    const double childCost = orderCost(1, 1.0, 2.0);
    const double equalParent = likelihoodGivingCost(1, 1.0, childCost + childCost);
    const Case cases[] = {
        {50.0, 2.0, 2.0, -1, "children clearly cheaper: the node is split"},
        {1.0, 2.0, 2.0, 1, "the node's own fit clearly cheaper"},
        {equalParent, 2.0, 2.0, 1, "equality with the children keeps the node"},
        {nan, 2.0, 2.0, -1, "an unusable node hands over to usable children"},
        {50.0, nan, 2.0, 1, "an empty child (NaN fit) never lets the split survive"},
    };
    for (const Case &c : cases) {
        IntervalNode *parent = makeFittedNode(0, 1, {c.parentLikelihood});
        attachChildren(parent, makeFittedNode(0, 0.5, {c.leftLikelihood}),
                       makeFittedNode(0.5, 1, {c.rightLikelihood}));
        prune(parent, 1.0);
        EXPECT_EQ(parent->optPolyOrder, c.expectedOrder) << c.why;
        const double children = parent->leftChild->prunedCost + parent->rightChild->prunedCost;
        if (c.expectedOrder == -1)
            EXPECT_EQ(parent->prunedCost, children) << c.why;
        else
            EXPECT_EQ(parent->prunedCost, orderCost(1, 1.0, c.parentLikelihood)) << c.why;
        EXPECT_FALSE(std::isnan(parent->prunedCost)) << c.why;
        EXPECT_LE(parent->prunedCost, realmax) << c.why;
        freeTree(parent);
    }
}

TEST(DensityEstPruneTree, EmptyChildKeepsOrderOneAtRealmax) {
    IntervalNode *parent = makeFittedNode(0, 1, {40.0});
    attachChildren(parent, makeFittedNode(0, 0.5, {nan}), makeFittedNode(0.5, 1, {-1e6}));
    prune(parent, 0.0);
    EXPECT_EQ(parent->leftChild->optPolyOrder, 1);
    EXPECT_EQ(parent->leftChild->prunedCost, realmax);
    EXPECT_EQ(parent->optPolyOrder, 1);  // realmax + anything real rounds back to realmax
    freeTree(parent);
}

TEST(DensityEstPruneTree, InfiniteOrNaNPenaltyLeavesEveryNodeAtOrderOneAndRealmax) {
    for (double penalty : {inf, nan}) {
        IntervalNode *root = makeFittedNode(0, 1, {30.0, 20.0});
        attachChildren(root, makeFittedNode(0, 0.5, {1.0, 0.5}), makeFittedNode(0.5, 1, {1.0}));
        prune(root, penalty);
        for (const IntervalNode *node : {root, root->leftChild, root->rightChild}) {
            EXPECT_EQ(node->optPolyOrder, 1);
            EXPECT_EQ(node->prunedCost, realmax);
        }
        freeTree(root);
    }
}

TEST(DensityEstPruneTree, DecidesBottomUpAndCanBeRerunWithAnotherPenalty) {
    // Children each prefer order 2 at penalty 0 and order 1 at a high penalty.
    IntervalNode *root = makeFittedNode(0, 1, {100.0, 99.0});
    attachChildren(root, makeFittedNode(0, 0.5, {10.0, 5.0}), makeFittedNode(0.5, 1, {10.0, 5.0}));
    prune(root, 0.0);
    EXPECT_EQ(root->optPolyOrder, -1);
    EXPECT_EQ(root->leftChild->optPolyOrder, 2);
    EXPECT_EQ(root->prunedCost, 2 * orderCost(2, 0.0, 5.0));
    prune(root, 20.0);
    EXPECT_EQ(root->leftChild->optPolyOrder, 1);
    EXPECT_EQ(root->rightChild->optPolyOrder, 1);
    EXPECT_EQ(root->optPolyOrder, -1);
    prune(root, 0.0);
    EXPECT_EQ(root->leftChild->optPolyOrder, 2);
    freeTree(root);
}

}  // namespace
}  // namespace pwpoly
