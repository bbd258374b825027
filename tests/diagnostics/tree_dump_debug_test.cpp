// The node-by-node dump through the host's console print.
#include "tree_dump_debug.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "c_format.h"
#include "fitted_tree.h"
#include "mex_print_capture.h"

namespace {

using pwpoly::IntervalNode;
using pwpoly_test::capturedPrints;
using pwpoly_test::FittedTree;
using pwpoly_test::formatted;

std::string debugDump(const IntervalNode *node, int level) {
    pwpoly_test::resetCapturedPrints();
    pwpoly::printTreeDebug(node, level, nullptr);
    return capturedPrints().text;
}

TEST(TreeDumpDebug, NullTreePrintsNothing) {
    pwpoly_test::resetCapturedPrints();
    pwpoly::printTreeDebug(nullptr, 0, nullptr);
    EXPECT_EQ(capturedPrints().calls, 0);
    EXPECT_EQ(capturedPrints().text, "");
}

TEST(TreeDumpDebug, RootThatKeepsItsOwnFitStillPrintsEveryNodeOfTheGrownTree) {
    const FittedTree tree(pwpoly_test::evenSample(), 1.0, 1, 0.0);
    ASSERT_EQ(tree.root->optPolyOrder, 1);

    // Constants n / (R - L) = 4 everywhere; likelihoods -n ln 4:
    // -4 ln 4 = -5.5451774..., -2 ln 4 = -2.7725887...
    EXPECT_EQ(debugDump(tree.root, 0),
              "\nLevel = 0, nObs = 4, left interval = 0.000000, right interval = 1.000000\n"
              "\tmaxPolyOrder = 1, optPolyOrder = 1\n"
              "1 order poly coeffs:\t\t4.000000\n"
              "Likelihoods\n"
              "\t-5.545177\n"
              "\nLevel = 1, nObs = 2, left interval = 0.000000, right interval = 0.500000\n"
              "\tmaxPolyOrder = 1, optPolyOrder = 1\n"
              "1 order poly coeffs:\t\t4.000000\n"
              "Likelihoods\n"
              "\t-2.772589\n"
              "\nLevel = 1, nObs = 2, left interval = 0.500000, right interval = 1.000000\n"
              "\tmaxPolyOrder = 1, optPolyOrder = 1\n"
              "1 order poly coeffs:\t\t4.000000\n"
              "Likelihoods\n"
              "\t-2.772589\n");
}

TEST(TreeDumpDebug, EmptyNodeShowsOneZeroCoefficientAndItsNaNLikelihood) {
    // Both observations in the left half: the right half is empty, with the
    // constant 0 and the likelihood -log(0) * 0.
    const FittedTree tree({0.1, 0.2}, 1.0, 1, 0.0);
    const IntervalNode *empty = tree.root->rightChild;
    ASSERT_NE(empty, nullptr);
    ASSERT_EQ(empty->nObs, 0);
    ASSERT_TRUE(std::isnan(empty->likelihoods[0]));

    // -2 ln 2 = -1.3862943..., -2 ln 4 = -2.7725887...; NaN as glibc prints
    // this value ("nan" or "-nan", by its sign).
    EXPECT_EQ(debugDump(tree.root, 0),
              "\nLevel = 0, nObs = 2, left interval = 0.000000, right interval = 1.000000\n"
              "\tmaxPolyOrder = 1, optPolyOrder = 1\n"
              "1 order poly coeffs:\t\t2.000000\n"
              "Likelihoods\n"
              "\t-1.386294\n"
              "\nLevel = 1, nObs = 2, left interval = 0.000000, right interval = 0.500000\n"
              "\tmaxPolyOrder = 1, optPolyOrder = 1\n"
              "1 order poly coeffs:\t\t4.000000\n"
              "Likelihoods\n"
              "\t-2.772589\n"
              "\nLevel = 1, nObs = 0, left interval = 0.500000, right interval = 1.000000\n"
              "\tmaxPolyOrder = 1, optPolyOrder = 1\n"
              "1 order poly coeffs:\t\t0.000000\n"
              "Likelihoods\n"
              "\t" +
                  formatted("%lf", empty->likelihoods[0]) + "\n");
}

TEST(TreeDumpDebug, NodeRecordListsEveryOrdersCoefficientsAndEveryLikelihood) {
    double c1[] = {1.0};
    double c2[] = {0.5, -0.25};
    double c3[] = {2.0 / 3, 1e-7, -1.0 / 3};
    double *rows[] = {c1, c2, c3};
    double likelihoods[] = {3.5, -2.25, INFINITY};
    IntervalNode node{};
    node.nObs = 3;
    node.firstObs = 99;      // not printed
    node.prunedCost = 12.5;  // not printed
    node.maxPolyOrder = 3;
    node.optPolyOrder = 2;
    node.coeffs = rows;
    node.likelihoods = likelihoods;
    node.leftInterval = 0.25;
    node.rightInterval = 0.5;

    pwpoly_test::resetCapturedPrints();
    pwpoly::printTreeNodeDebug(&node, 7, nullptr);
    // The label of each order and its first value are two tabs apart.
    EXPECT_EQ(capturedPrints().text,
              "\nLevel = 7, nObs = 3, left interval = 0.250000, right interval = 0.500000\n"
              "\tmaxPolyOrder = 3, optPolyOrder = 2\n"
              "1 order poly coeffs:\t\t1.000000\n"
              "2 order poly coeffs:\t\t0.500000\t-0.250000\n"
              "3 order poly coeffs:\t\t0.666667\t0.000000\t-0.333333\n"
              "Likelihoods\n"
              "\t3.500000\t-2.250000\t" +
                  formatted("%lf", INFINITY) + "\n");
}

TEST(TreeDumpDebug, WalksPreOrderWithEachChildOneLevelBelowItsParent) {
    // Five nodes without fits, told apart by nObs: root 10, left 11, its
    // children 12 and 13, right 14. The root's level is the caller's. Split
    // decisions do not stop this walk. reserved is only handed on: any value.
    IntervalNode n12{}, n13{}, n11{}, n14{}, n10{};
    n12.nObs = 12;
    n13.nObs = 13;
    n11.nObs = 11;
    n11.optPolyOrder = 1;  // a kept piece: its children are still printed
    n11.leftChild = &n12;
    n11.rightChild = &n13;
    n14.nObs = 14;
    n10.nObs = 10;
    n10.optPolyOrder = -1;
    n10.leftChild = &n11;
    n10.rightChild = &n14;

    pwpoly_test::resetCapturedPrints();
    pwpoly::printTreeDebug(&n10, 5, reinterpret_cast<void *>(std::uintptr_t{1}));

    std::string expected;
    const int order[][2] = {{10, 5}, {11, 6}, {12, 7}, {13, 7}, {14, 6}};
    for (const auto &entry : order) {
        const int optPolyOrder = entry[0] == 10 ? -1 : entry[0] == 11 ? 1 : 0;
        expected += "\nLevel = " + std::to_string(entry[1]) +
                    ", nObs = " + std::to_string(entry[0]) +
                    ", left interval = 0.000000, right interval = 0.000000\n"
                    "\tmaxPolyOrder = 0, optPolyOrder = " +
                    std::to_string(optPolyOrder) + "\nLikelihoods\n\n";
    }
    EXPECT_EQ(capturedPrints().text, expected);
}

TEST(TreeDumpDebug, GrownTreeWithoutFitsPrintsNoCoefficientsAndReadsNoArrays) {
    // Fresh from the tree's growth: maxPolyOrder 0, null coeffs and likelihoods.
    const std::vector<double> data = {0.3};
    IntervalNode *root = new IntervalNode();
    pwpoly::addNode(0.0, 1.0, 1, 0, 1.0, data.data(), root);
    ASSERT_EQ(root->coeffs, nullptr);
    ASSERT_NE(root->leftChild, nullptr);
    // Undecided until the pruning runs: give the decisions a known value.
    root->optPolyOrder = root->leftChild->optPolyOrder = root->rightChild->optPolyOrder = 0;

    const std::string text = debugDump(root, 0);
    pwpoly::freeTree(root);
    EXPECT_EQ(text,
              "\nLevel = 0, nObs = 1, left interval = 0.000000, right interval = 1.000000\n"
              "\tmaxPolyOrder = 0, optPolyOrder = 0\n"
              "Likelihoods\n"
              "\n"
              "\nLevel = 1, nObs = 1, left interval = 0.000000, right interval = 0.500000\n"
              "\tmaxPolyOrder = 0, optPolyOrder = 0\n"
              "Likelihoods\n"
              "\n"
              "\nLevel = 1, nObs = 0, left interval = 0.500000, right interval = 1.000000\n"
              "\tmaxPolyOrder = 0, optPolyOrder = 0\n"
              "Likelihoods\n"
              "\n");
}

}  // namespace
