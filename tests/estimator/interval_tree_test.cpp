#include "tree/interval_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "tree_fixtures.h"

namespace pwpoly {
namespace {

using testing::collectLeaves;
using testing::growTree;

const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

struct RunCase {
    std::vector<double> data;
    int firstObs;
    int nObs;
    double threshold;
    int expected;
    const char *why;
};

TEST(CountObsBelowThresh, CountsTheLeadingRunAtOrBelowTheThreshold) {
    const std::vector<RunCase> cases = {
        {{0.1, 0.5, 0.7}, 0, 3, 0.5, 2, "a value equal to the threshold counts"},
        {{0.1, 0.2, 0.3}, 0, 3, 1.0, 3, "the whole run"},
        {{0.6, 0.7}, 0, 2, 0.5, 0, "nothing at or below"},
        {{0.1, 0.9, 0.2}, 0, 3, 0.5, 1, "unsorted data: the run ends at the first larger value"},
        {{0.1, nan, 0.2}, 0, 3, 0.5, 1, "NaN ends the run"},
        {{nan, 0.1}, 0, 2, 0.5, 0, "a leading NaN gives an empty run"},
        {{0.9, 0.1, 0.2, 0.8}, 1, 2, 0.5, 2, "the run starts at firstObs and stays within nObs"},
        {{0.1, 0.2}, 0, 0, 0.5, 0, "nObs = 0 reads nothing"},
        {{0.1, 0.2}, 0, -3, 0.5, 0, "negative nObs reads nothing"},
        {{-5.0, 0.1}, 0, 2, 0.5, 2, "values below 0 count"},
    };
    for (const RunCase &c : cases)
        EXPECT_EQ(countObsBelowThresh(c.data.data(), c.firstObs, c.nObs, c.threshold), c.expected)
            << c.why;
}

TEST(AddNode, EmptyNodeIsALeafWhateverMinWidth) {
    std::vector<double> none;
    for (double minWidth : {0.0, -1.0, 1e-9}) {
        IntervalNode *root = growTree(none, minWidth);
        EXPECT_EQ(root->leftChild, nullptr);
        EXPECT_EQ(root->rightChild, nullptr);
        freeTree(root);
    }
}

TEST(AddNode, InfiniteMinWidthKeepsTheRootALeaf) {
    IntervalNode *root = growTree({0.1, 0.4, 0.9}, inf);
    EXPECT_EQ(root->leftChild, nullptr);
    EXPECT_EQ(root->rightChild, nullptr);
    EXPECT_EQ(root->nObs, 3);
    freeTree(root);
}

TEST(AddNode, FreshNodesCarryNoFitsAndTheirRunsAndBounds) {
    IntervalNode *root = growTree({0.2, 0.7}, 0.5);
    EXPECT_EQ(root->leftInterval, 0.0);
    EXPECT_EQ(root->rightInterval, 1.0);
    EXPECT_EQ(root->firstObs, 0);
    EXPECT_EQ(root->nObs, 2);
    EXPECT_EQ(root->maxPolyOrder, 0);
    EXPECT_EQ(root->coeffs, nullptr);
    EXPECT_EQ(root->likelihoods, nullptr);
    ASSERT_NE(root->leftChild, nullptr);
    ASSERT_NE(root->rightChild, nullptr);
    EXPECT_EQ(root->leftChild->rightInterval, 0.5);
    EXPECT_EQ(root->rightChild->leftInterval, 0.5);
    EXPECT_EQ(root->rightChild->firstObs, 1);
    EXPECT_EQ(root->rightChild->nObs, 1);
    freeTree(root);
}

TEST(AddNode, NodesAsWideAsMinWidthAreStillSplit) {
    std::vector<double> data;
    for (int i = 0; i < 1000; ++i) data.push_back((i + 0.5) / 1000);
    IntervalNode *root = growTree(data, 1.0 / 8);
    std::vector<IntervalNode *> leaves;
    collectLeaves(root, leaves);
    ASSERT_EQ(leaves.size(), 16u);
    int total = 0;
    for (size_t i = 0; i < leaves.size(); ++i) {
        EXPECT_EQ(leaves[i]->rightInterval - leaves[i]->leftInterval, 1.0 / 16);
        EXPECT_EQ(leaves[i]->leftInterval, i / 16.0);
        EXPECT_EQ(leaves[i]->firstObs, total);
        total += leaves[i]->nObs;
    }
    EXPECT_EQ(total, 1000);
    freeTree(root);
}

struct SplitCase {
    std::vector<double> data;
    int leftCount;
    int rightCount;
    const char *why;
};

TEST(AddNode, SplitRuleSendsEachObservationToItsHalf) {
    const std::vector<SplitCase> cases = {
        {{0.5}, 1, 0, "a value equal to the split point goes left"},
        {{0.7}, 0, 1, "one observation above the midpoint goes right"},
        {{0.1, 0.9, 0.2}, 1, 2, "unsorted: everything after the first larger value goes right"},
        {{0.1, nan, 0.2}, 1, 2, "NaN and everything after it go right"},
        {{-0.5, 0.2, 1.5}, 2, 1, "below 0 goes left, above 1 goes right"},
    };
    for (const SplitCase &c : cases) {
        IntervalNode *root = growTree(c.data, 1.0);  // width 1 >= 1: split exactly once
        ASSERT_NE(root->leftChild, nullptr) << c.why;
        EXPECT_EQ(root->leftChild->nObs, c.leftCount) << c.why;
        EXPECT_EQ(root->rightChild->nObs, c.rightCount) << c.why;
        EXPECT_EQ(root->leftChild->leftChild, nullptr) << c.why;
        EXPECT_EQ(root->rightChild->leftChild, nullptr) << c.why;
        freeTree(root);
    }
}

TEST(AddNode, ObservationsAllAtOneHalfEndInTheLeafEndingAtOneHalf) {
    const std::vector<double> data(5, 0.5);
    IntervalNode *root = growTree(data, 1.0 / 64);
    std::vector<IntervalNode *> leaves;
    collectLeaves(root, leaves);
    int holders = 0;
    for (IntervalNode *leaf : leaves) {
        if (leaf->nObs == 0) continue;
        ++holders;
        EXPECT_EQ(leaf->nObs, 5);
        EXPECT_EQ(leaf->rightInterval, 0.5);
        EXPECT_EQ(leaf->rightInterval - leaf->leftInterval, 1.0 / 128);
    }
    EXPECT_EQ(holders, 1);
    freeTree(root);
}

TEST(AddNode, OutOfRangeObservationsEndInTheOuterLeaves) {
    const std::vector<double> data = {-2.0, -0.1, 0.3, 0.6, 1.2, 7.0};
    IntervalNode *root = growTree(data, 1.0 / 16);
    std::vector<IntervalNode *> leaves;
    collectLeaves(root, leaves);
    EXPECT_EQ(leaves.front()->leftInterval, 0.0);
    EXPECT_EQ(leaves.front()->nObs, 2);
    EXPECT_EQ(leaves.back()->rightInterval, 1.0);
    EXPECT_EQ(leaves.back()->nObs, 2);
    freeTree(root);
}

// Checks the tree invariants below `node` at depth `depth`.
void expectInvariants(const IntervalNode *node, int depth, double minWidth) {
    const double width = node->rightInterval - node->leftInterval;
    EXPECT_EQ(width, std::ldexp(1.0, -depth));
    EXPECT_EQ(std::fmod(node->leftInterval, width), 0.0);
    const bool split = node->nObs > 0 && width >= minWidth;
    ASSERT_EQ(node->leftChild != nullptr, split);
    ASSERT_EQ(node->rightChild != nullptr, split);
    if (!split) return;
    const IntervalNode *l = node->leftChild, *r = node->rightChild;
    EXPECT_EQ(l->firstObs, node->firstObs);
    EXPECT_EQ(r->firstObs, node->firstObs + l->nObs);
    EXPECT_EQ(l->nObs + r->nObs, node->nObs);
    expectInvariants(l, depth + 1, minWidth);
    expectInvariants(r, depth + 1, minWidth);
}

TEST(AddNode, GrownTreesKeepDyadicBoundsAndConsecutiveRuns) {
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    for (int n : {1, 2, 17, 300}) {
        std::vector<double> data(n);
        for (double &v : data) v = uniform(rng) * uniform(rng);
        std::sort(data.begin(), data.end());
        for (double minWidth : {1.0 / n, 1.0 / 32, 1.0 / 1024}) {
            IntervalNode *root = growTree(data, minWidth);
            expectInvariants(root, 0, minWidth);
            freeTree(root);
        }
    }
}

}  // namespace
}  // namespace pwpoly
