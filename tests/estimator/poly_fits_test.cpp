#include "fit/poly_fits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <vector>

#include "common/constants.h"
#include "series/chebyshev.h"
#include "tree_fixtures.h"

namespace pwpoly {
namespace {

using testing::growTree;

const double inf = std::numeric_limits<double>::infinity();

// Grows a tree over data with minWidth and fits every order of every node.
IntervalNode *fittedTree(const std::vector<double> &data, double minWidth, int maxPolyOrder) {
    IntervalNode *root = growTree(data, minWidth);
    fitPolysOnTree(root, maxPolyOrder, data.data(), {FitCoverage::EveryOrder});
    return root;
}

// Half the integral over [-1, 1] of an order-k series, times the node's width.
double integralOverNode(const IntervalNode *node, int k) {
    const double *c = node->coeffs[k - 1];
    double h = c[0];
    for (int j = 2; j <= k - 1; j += 2) h -= c[j] / ((j + 1.0) * (j - 1.0));
    return h * (node->rightInterval - node->leftInterval);
}

void forEachNode(IntervalNode *node, const std::function<void(IntervalNode *)> &visit) {
    if (!node) return;
    visit(node);
    forEachNode(node->leftChild, visit);
    forEachNode(node->rightChild, visit);
}

TEST(FitPolysOnTree, EmptyNodeGetsOneOrderWithNaNLikelihood) {
    IntervalNode *root = fittedTree({}, inf, 10);
    EXPECT_EQ(root->maxPolyOrder, 1);
    EXPECT_EQ(root->coeffs[0][0], 0.0);
    EXPECT_TRUE(std::isnan(root->likelihoods[0]));
    freeTree(root);
}

TEST(FitPolysOnTree, SingleObservationGetsTheConstantOverItsNode) {
    const std::vector<double> data = {0.3};
    IntervalNode *root = fittedTree(data, 1.0, 10);  // split once: [0, 0.5] holds it
    const IntervalNode *holder = root->leftChild;
    ASSERT_EQ(holder->nObs, 1);
    EXPECT_EQ(holder->maxPolyOrder, 1);
    EXPECT_EQ(holder->coeffs[0][0], 2.0);
    EXPECT_EQ(holder->likelihoods[0], -std::log(2.0));
    EXPECT_LE(holder->likelihoods[0], 0.0);
    freeTree(root);
}

TEST(FitPolysOnTree, OrderCountIsLimitedByObservationsAndByTheCaller) {
    struct Case {
        int nObs;
        int limit;
        int expectedOrders;
        const char *why;
    };
    const Case cases[] = {
        {3, 10, 3, "no more orders than observations"},
        {8, 4, 4, "no more orders than the caller's limit"},
        {8, 1, 1, "a limit of one: the constant fit only"},
        {8, 0, 1, "a limit of zero still fits one order"},
        {8, -7, 1, "a negative limit still fits one order"},
    };
    for (const Case &c : cases) {
        std::vector<double> data;
        for (int i = 0; i < c.nObs; ++i) data.push_back((i + 0.5) / c.nObs);
        IntervalNode *root = fittedTree(data, inf, c.limit);
        ASSERT_EQ(root->maxPolyOrder, c.expectedOrders) << c.why;
        for (int k = 1; k <= c.expectedOrders; ++k) ASSERT_NE(root->coeffs[k - 1], nullptr);
        if (c.expectedOrders == 1) {
            EXPECT_EQ(root->coeffs[0][0], c.nObs / 1.0) << c.why;
            EXPECT_EQ(root->likelihoods[0], -std::log(c.nObs / 1.0) * c.nObs) << c.why;
        }
        freeTree(root);
    }
}

TEST(FitPolysOnTree, ChildrenGetTheCallersLimitNotTheParentsOrderCount) {
    std::vector<double> data;
    for (int i = 0; i < 40; ++i) data.push_back((i + 0.5) / 40);
    IntervalNode *root = fittedTree(data, 0.5, 6);
    EXPECT_EQ(root->maxPolyOrder, 6);
    EXPECT_EQ(root->leftChild->maxPolyOrder, 6);
    EXPECT_EQ(root->leftChild->leftChild->maxPolyOrder, 6);  // 10 observations, limit 6
    freeTree(root);
}

TEST(FitPolysOnTree, ObservationsOnlyAtTheEndsGiveZeroFitsScoredAtTheFloor) {
    // {0.5, 0.5}: every node [L, 0.5] below the root holds both at its right end.
    const std::vector<double> data = {0.5, 0.5};
    IntervalNode *root = fittedTree(data, 0.25, 5);
    const IntervalNode *node = root->leftChild;
    ASSERT_EQ(node->nObs, 2);
    ASSERT_EQ(node->maxPolyOrder, 2);
    for (int k = 1; k <= 2; ++k) {
        for (int j = 0; j < k; ++j) EXPECT_EQ(node->coeffs[k - 1][j], 0.0) << k;
        EXPECT_EQ(node->likelihoods[k - 1], 2 * -std::log(realmin)) << k;
    }
    freeTree(root);
}

TEST(FitPolysOnTree, NegativeRawFitIsMixedWithTheUniformUntilItsGridMinimumIsZero) {
    // All observations at y = 0.9 (x = 0.8): the raw order-2 fit is negative at x = -1.
    const std::vector<double> data = {0.9, 0.9, 0.9};
    IntervalNode *root = fittedTree(data, inf, 3);
    for (int k = 2; k <= 3; ++k) {
        std::vector<double> grid(nGrid);
        coeffsToEst2(bestKernelLevel(), nGrid, 0, root->coeffs[k - 1], k, grid.data());
        const double lowest = *std::min_element(grid.begin(), grid.end());
        EXPECT_NEAR(lowest, 0.0, 1e-12) << k;
        EXPECT_NEAR(integralOverNode(root, k), 3.0, 1e-12) << k;
    }
    EXPECT_NEAR(root->coeffs[1][0] - root->coeffs[1][1], 0.0, 1e-12);  // zero at x = -1
    freeTree(root);
}

TEST(FitPolysOnTree, EveryFitIsNonNegativeOnTheGridAndIntegratesToItsCount) {
    std::mt19937_64 rng(3);
    std::gamma_distribution<double> shape(2.0, 1.0);
    std::vector<double> data(400);
    for (double &v : data) {
        const double a = shape(rng), b = shape(rng);
        v = a / (a + 3 * b);
    }
    std::sort(data.begin(), data.end());
    IntervalNode *root = fittedTree(data, 1.0 / 8, 12);
    forEachNode(root, [&](IntervalNode *node) {
        if (node->nObs < 2) return;
        for (int k = 1; k <= node->maxPolyOrder; ++k) {
            std::vector<double> grid(nGrid);
            coeffsToEst2(bestKernelLevel(), nGrid, 0, node->coeffs[k - 1], k, grid.data());
            const double scale = node->nObs / (node->rightInterval - node->leftInterval);
            EXPECT_GE(*std::min_element(grid.begin(), grid.end()), -1e-12 * scale);
            EXPECT_NEAR(integralOverNode(node, k), node->nObs, 1e-10 * node->nObs);
        }
        // With K >= 2 the order-1 fit still ends as the constant n / (R - L).
        EXPECT_NEAR(node->coeffs[0][0], node->nObs / (node->rightInterval - node->leftInterval),
                    1e-12 * node->coeffs[0][0]);
    });
    freeTree(root);
}

TEST(FitPolysOnTree, LikelihoodIsTheFlooredNegativeLogOfTheFitAtEachObservation) {
#if defined(PWPOLY_TESTS_UNDER_QEMU_PPC)
    GTEST_SKIP() << "glibc's cos executes mffscrni, which qemu-ppc does not emulate";
#endif
    std::vector<double> data;
    for (int i = 0; i < 30; ++i) data.push_back(std::pow((i + 0.5) / 30, 2));
    IntervalNode *root = fittedTree(data, inf, 6);
    for (int k = 1; k <= 6; ++k) {
        double expected = 0;
        for (double y : data) {
            double v = 0;  // the fit at y by the cosine form of the series
            const double x = y * 2 - 1;
            for (int j = 0; j < k; ++j) v += root->coeffs[k - 1][j] * std::cos(j * std::acos(x));
            expected -= std::log(std::max(v, realmin));
        }
        EXPECT_NEAR(root->likelihoods[k - 1], expected, 1e-9) << k;
    }
    freeTree(root);
}

TEST(FitPolysOnTree, RawProjectionIsTheWeightedChebyshevMeanWithHalvedFirstTerm) {
    // Order 2 in a node whose fits need no correction: c1 / c0 equals the raw
    // ratio a1 / a0 (both scaled by the same normalisation).
    const std::vector<double> data = {0.3, 0.45, 0.5, 0.62, 0.7};
    IntervalNode *root = fittedTree(data, inf, 2);
    double a0 = 0, a1 = 0;
    for (double y : data) {
        const double x = y * 2 - 1;
        const double w = 1 / std::sqrt(1 - x * x);
        a0 += w;
        a1 += w * x;
    }
    a0 *= 0.5;
    EXPECT_NEAR(root->coeffs[1][1] / root->coeffs[1][0], a1 / a0, 1e-14);
    freeTree(root);
}

TEST(FitPolysOnTree, ObservationOutsideItsNodeMakesEveryFitOfAMultiOrderNodeNaN) {
    struct Case {
        std::vector<double> data;
        const char *why;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {{0.2, 0.4, 1.5}, "a value above 1 in the root"},
        {{-0.25, 0.4, 0.6}, "a value below 0 in the root"},
        {{0.2, nan, 0.6}, "a NaN observation"},
    };
    for (const Case &c : cases) {
        IntervalNode *root = fittedTree(c.data, inf, 3);
        for (int k = 1; k <= 3; ++k) {
            EXPECT_TRUE(std::isnan(root->likelihoods[k - 1])) << c.why << " order " << k;
            EXPECT_TRUE(std::isnan(root->coeffs[k - 1][0])) << c.why << " order " << k;
        }
        freeTree(root);
        // A single-order node keeps its finite constant fit.
        IntervalNode *single = fittedTree(c.data, inf, 1);
        EXPECT_EQ(single->coeffs[0][0], 3.0) << c.why;
        EXPECT_FALSE(std::isnan(single->likelihoods[0])) << c.why;
        freeTree(single);
    }
}

}  // namespace
}  // namespace pwpoly
