#include "tree/output_positions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "pipeline.h"
#include "tree/pruning.h"
#include "tree_fixtures.h"

namespace pwpoly {
namespace {

const double sentinel = -999.0;

// Gives every node where the assembly stops the order-2 series of its own
// position, (L + R) / 2 + (R - L) / 2 * x: the assembly then writes at each
// output point the position at which it evaluated it.
void keepPositionSeries(IntervalNode *node) {
    if (node->optPolyOrder == -1) {
        keepPositionSeries(node->leftChild);
        keepPositionSeries(node->rightChild);
        return;
    }
    for (int k = 0; k < node->maxPolyOrder; ++k) delete[] node->coeffs[k];
    delete[] node->coeffs;
    node->coeffs = new double *[2];
    node->coeffs[0] = new double[1]{0.0};
    node->coeffs[1] = new double[2]{(node->leftInterval + node->rightInterval) / 2,
                                    (node->rightInterval - node->leftInterval) / 2};
    node->maxPolyOrder = 2;
    node->optPolyOrder = 2;
}

bool isPowerOfTwo(int n) { return n > 0 && (n & (n - 1)) == 0; }

TEST(OutputPositions, AreWhereTheAssemblyEvaluatesEveryPointOfPrunedTrees) {
    struct Sample {
        std::vector<double> data;
        const char *what;
    };
    // Shapes that no single polynomial of order 4 fits, so that the pruning
    // keeps pieces at several depths.
    std::vector<double> steep(1000), clusters(1000);
    for (int i = 0; i < 1000; ++i) {
        steep[i] = std::pow((i + 0.5) / 1000, 4);
        clusters[i] =
            i < 500 ? 0.2 + 0.05 * (i + 0.5) / 500 : 0.6 + 0.3 * std::sqrt((i - 499.5) / 500);
    }
    const Sample samples[] = {{steep, "1000 values piling up towards 0"},
                              {clusters, "two clusters of 500 values"},
                              {{0.1, 0.11, 0.7}, "3 values"}};
    // Powers of two and not; more points than observations and fewer; a
    // penalty of 0 keeps deep splits, a large one keeps few pieces.
    for (const Sample &sample : samples) {
        const int nData = static_cast<int>(sample.data.size());
        for (int nBins : {1, 2, 3, 5, 8, 100, 128, 1000, 1024, 4096, 4099}) {
            for (double penalty : {0.0, 0.5 * std::log(nData), 50.0}) {
                IntervalNode *root = new IntervalNode();
                DensityEstGrowTree(root, sample.data.data(), nData, 4, nBins);
                DensityEstPruneTree(root, sample.data.data(), nData, penalty, 0);
                keepPositionSeries(root);
                std::vector<double> evaluatedAt(nBins + 2, sentinel);
                std::vector<double> positions(nBins + 2, sentinel);
                treeToEst(root, evaluatedAt.data() + 1, nBins, 0, 0, bestKernelLevel());
                outputPositions(root, positions.data() + 1, nBins, 0);
                freeTree(root);
                EXPECT_EQ(positions.front(), sentinel);
                EXPECT_EQ(positions.back(), sentinel);
                for (int i = 1; i <= nBins; ++i) {
                    // Dyadic pieces with a power-of-two share are evaluated
                    // exactly; other shares round in the grid.
                    if (isPowerOfTwo(nBins)) {
                        EXPECT_EQ(positions[i], evaluatedAt[i]);
                    } else {
                        EXPECT_NEAR(positions[i], evaluatedAt[i], 1e-15);
                    }
                    if (i > 1) {
                        EXPECT_LT(positions[i - 1], positions[i]);
                    }
                }
                if (::testing::Test::HasFailure()) {
                    ADD_FAILURE() << sample.what << ", nBins " << nBins << ", penalty " << penalty;
                    return;
                }
            }
        }
    }
}

// A split root with both halves keeping their own fits, as the assembly
// shares the points out.
TEST(OutputPositions, FollowTheSharesOfASplitRoot) {
    struct Case {
        int nBins;
        std::vector<double> expected;
        const char *why;
    };
    const Case cases[] = {
        {4, {0, 0.25, 0.5, 0.75}, "two points each, at i / nBins"},
        {5, {0, 0.25, 0.5, 0.5 + 1.0 / 6, 0.5 + 2.0 / 6}, "the right half takes the odd point"},
        {1, {0.5}, "a single point goes right, to the midpoint"},
        {0, {}, "no points"},
    };
    for (const Case &c : cases) {
        IntervalNode *root = testing::makeFittedNode(0, 1, {0.0});
        testing::attachChildren(root, testing::makeFittedNode(0, 0.5, {0.0}),
                                testing::makeFittedNode(0.5, 1, {0.0}));
        root->optPolyOrder = -1;
        root->leftChild->optPolyOrder = 1;
        root->rightChild->optPolyOrder = 1;
        std::vector<double> positions(c.nBins, sentinel);
        outputPositions(root, positions.data(), c.nBins, 0);
        freeTree(root);
        ASSERT_EQ(positions.size(), c.expected.size());
        for (int i = 0; i < c.nBins; ++i)
            EXPECT_DOUBLE_EQ(positions[i], c.expected[i]) << c.why << ", point " << i;
    }
}

}  // namespace
}  // namespace pwpoly
