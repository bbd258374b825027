// The stream dump of a pruned tree: one record per kept piece.
#include "tree_dump.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "c_format.h"
#include "fitted_tree.h"

namespace {

using pwpoly::IntervalNode;
using pwpoly_test::FittedTree;
using pwpoly_test::formatted;

std::string dumpTree(const IntervalNode *node) {
    std::ostringstream stream;
    pwpoly::printTree(node, stream);
    return stream.str();
}

std::string dumpNode(const IntervalNode *node) {
    std::ostringstream stream;
    pwpoly::printTreeNode(node, stream);
    return stream.str();
}

// A hand-built node with no children and no fits, for the tree shapes below.
IntervalNode leafNode(double left, double right, int optPolyOrder) {
    IntervalNode node{};
    node.leftInterval = left;
    node.rightInterval = right;
    node.optPolyOrder = optPolyOrder;
    return node;
}

// The fixed label of every record's second line: 36 characters.
const char *const label = "\tChebyshev polynomial coefficients:\t";

TEST(TreeDump, RootThatKeepsItsOwnFitPrintsOneRecordForTheUnitInterval) {
    const FittedTree tree(pwpoly_test::evenSample(), 1.0, 1, 0.0);
    ASSERT_NE(tree.root->leftChild, nullptr);  // the grown tree has children below the root
    ASSERT_EQ(tree.root->optPolyOrder, 1);

    EXPECT_EQ(dumpTree(tree.root),
              "Interval [0.000000,1.000000], polynomial order = 1\n"
              "\tChebyshev polynomial coefficients:\t4.000000\t\n");
}

TEST(TreeDump, SplitRootPrintsItsTwoHalvesLeftToRight) {
    const FittedTree tree(pwpoly_test::leftHeavySample(), 1.0, 1, 0.0);
    ASSERT_EQ(tree.root->optPolyOrder, -1);

    // Each half is an order-1 piece: one coefficient, n / (R - L), then a tab.
    EXPECT_EQ(dumpTree(tree.root),
              "Interval [0.000000,0.500000], polynomial order = 1\n"
              "\tChebyshev polynomial coefficients:\t16.000000\t\n"
              "Interval [0.500000,1.000000], polynomial order = 1\n"
              "\tChebyshev polynomial coefficients:\t2.000000\t\n");
}

TEST(TreeDump, HigherOrderPiecePrintsTheChosenOrdersCoefficientsInOrder) {
    // Quantiles of the linear density 2x, which the root describes with one
    // polynomial of order 2 or more rather than with its two halves.
    std::vector<double> data;
    for (int i = 0; i < 16; ++i) data.push_back(std::sqrt((i + 0.5) / 16));
    const FittedTree tree(data, 1.0, 16, 0.0);
    const IntervalNode *root = tree.root;
    ASSERT_GE(root->optPolyOrder, 2);

    const int order = root->optPolyOrder;
    std::string expected =
        "Interval [0.000000,1.000000], polynomial order = " + std::to_string(order) + "\n" + label;
    for (int i = 0; i < order; ++i) expected += formatted("%f", root->coeffs[order - 1][i]) + "\t";
    expected += "\n";
    EXPECT_EQ(dumpTree(root), expected);
}

TEST(TreeDump, NullTreePrintsNothing) { EXPECT_EQ(dumpTree(nullptr), ""); }

TEST(TreeDump, DescendsOnlyThroughSplitNodesAndStopsAtKeptPieces) {
    // root split; its left half split into quarters; its right half kept, with
    // a child below it that must not be printed. Only the kept pieces' coeffs
    // are set, so reading a split node's row would fault.
    double c1[] = {1.0};
    double c2[] = {0.5, 2.0 / 3};
    double c3[] = {1.5, -0.125, 1e-7};
    double *rows[] = {c1, c2, c3};
    IntervalNode lowQuarter = leafNode(0.0, 0.25, 1);
    lowQuarter.maxPolyOrder = 1;
    lowQuarter.coeffs = rows;
    IntervalNode secondQuarter = leafNode(0.25, 0.5, 3);
    secondQuarter.maxPolyOrder = 3;
    secondQuarter.coeffs = rows;
    IntervalNode leftHalf = leafNode(0.0, 0.5, -1);
    leftHalf.leftChild = &lowQuarter;
    leftHalf.rightChild = &secondQuarter;
    IntervalNode hidden = leafNode(0.5, 0.75, 1);
    IntervalNode hiddenSibling = leafNode(0.75, 1.0, 1);
    IntervalNode rightHalf = leafNode(0.5, 1.0, 2);
    rightHalf.maxPolyOrder = 3;
    rightHalf.coeffs = rows;
    rightHalf.leftChild = &hidden;
    rightHalf.rightChild = &hiddenSibling;
    IntervalNode root = leafNode(0.0, 1.0, -1);
    root.leftChild = &leftHalf;
    root.rightChild = &rightHalf;

    // Six decimals, rounded: 2/3 -> 0.666667, 1e-7 -> 0.000000.
    EXPECT_EQ(dumpTree(&root),
              "Interval [0.000000,0.250000], polynomial order = 1\n"
              "\tChebyshev polynomial coefficients:\t1.000000\t\n"
              "Interval [0.250000,0.500000], polynomial order = 3\n"
              "\tChebyshev polynomial coefficients:\t1.500000\t-0.125000\t0.000000\t\n"
              "Interval [0.500000,1.000000], polynomial order = 2\n"
              "\tChebyshev polynomial coefficients:\t0.500000\t0.666667\t\n");
}

TEST(TreeDumpNode, SplitNodePrintsMinusOneAndNoCoefficient) {
    // No coeffs at all: a split node's record must not read them.
    IntervalNode split = leafNode(0.25, 0.5, -1);
    EXPECT_EQ(dumpNode(&split),
              "Interval [0.250000,0.500000], polynomial order = -1\n"
              "\tChebyshev polynomial coefficients:\t\n");
}

TEST(TreeDumpNode, SplitRootOfAFittedTreePrintsMinusOneAndOnlyTheLabel) {
    const FittedTree tree(pwpoly_test::leftHeavySample(), 1.0, 1, 0.0);
    ASSERT_EQ(tree.root->optPolyOrder, -1);
    EXPECT_EQ(dumpNode(tree.root),
              "Interval [0.000000,1.000000], polynomial order = -1\n"
              "\tChebyshev polynomial coefficients:\t\n");
}

TEST(TreeDumpNode, ValuesOfAnyLengthAndSpecialValuesAreWrittenAsTheFormatterPrintsThem) {
    // A %f of 1e300 has over 300 digits: it must reach the stream whole. The
    // infinities and NaN appear as the platform's formatter writes them.
    const double huge = 1e300;
    const double inf = INFINITY;
    const double nan = std::nan("");
    double c4[] = {huge, -huge, inf, nan};
    double *rows[] = {nullptr, nullptr, nullptr, c4};
    IntervalNode node = leafNode(-huge, huge, 4);
    node.maxPolyOrder = 4;
    node.coeffs = rows;

    const std::string expected = "Interval [" + formatted("%f", -huge) + "," +
                                 formatted("%f", huge) + "], polynomial order = 4\n" + label +
                                 formatted("%lf", huge) + "\t" + formatted("%lf", -huge) + "\t" +
                                 formatted("%lf", inf) + "\t" + formatted("%lf", nan) + "\t\n";
    ASSERT_GT(formatted("%f", huge).size(), 300u);
    EXPECT_EQ(dumpNode(&node), expected);
}

}  // namespace
