#include "series/chebyshev.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "straightforward_chebyshev.h"
#include "tree_fixtures.h"

namespace pwpoly {
namespace {

const double sentinel = -12345.678;

using GridRoutine = void (*)(int, int, const double *, int, double *);
using ObsRoutine = void (*)(const double *, const IntervalNode *, int, double *);

struct GridMethod {
    const char *name;
    GridRoutine routine;
};
// At bestKernelLevel(), the level the estimator picks.
const GridMethod gridMethods[] = {
    {"coeffsToEst2",
     [](int nPoints, int offset, const double *c, int order, double *out) {
         coeffsToEst2(bestKernelLevel(), nPoints, offset, c, order, out);
     }},
    {"coeffsToEst", [](int nPoints, int offset, const double *c, int order, double *out) {
         coeffsToEst(bestKernelLevel(), nPoints, offset, c, order, out);
     }}};

struct ObsMethod {
    const char *name;
    ObsRoutine routine;
};
const ObsMethod obsMethods[] = {
    {"coeffsToEval2",
     [](const double *data, const IntervalNode *node, int order, double *out) {
         coeffsToEval2(bestKernelLevel(), data, node, order, out);
     }},
    {"coeffsToEval", [](const double *data, const IntervalNode *node, int order, double *out) {
         coeffsToEval(bestKernelLevel(), data, node, order, out);
     }}};

// A leaf over [left, right] holding the given observations with one fitted
// series of the given coefficients at position order - 1.
struct NodeWithSeries {
    std::vector<double> data;
    IntervalNode *node;
    NodeWithSeries(double left, double right, std::vector<double> obs, std::vector<double> c)
        : data(std::move(obs)) {
        const int order = static_cast<int>(c.size());
        std::vector<double> likelihoods(order, 0.0);
        std::vector<std::vector<double>> coefficients(order);
        coefficients[order - 1] = c;
        node = testing::makeFittedNode(left, right, likelihoods, coefficients);
        node->nObs = static_cast<int>(data.size());
        node->firstObs = 0;
    }
    ~NodeWithSeries() { freeTree(node); }
};

TEST(ChebyshevSeries, WorkedExampleGivesNineEighthsByBothRecurrences) {
    const double c[] = {1, 0.5, 0.25};
    for (const GridMethod &m : gridMethods) {
        double out[4];
        m.routine(4, 0, c, 3, out);  // grid point 3 of 4 is x = 0.5
        EXPECT_EQ(out[3], 9.0 / 8) << m.name;
    }
    NodeWithSeries fixture(0.0, 1.0, {0.75}, {1, 0.5, 0.25});  // 0.75 maps to x = 0.5
    for (const ObsMethod &m : obsMethods) {
        double out[1];
        m.routine(fixture.data.data(), fixture.node, 3, out);
        EXPECT_EQ(out[0], 9.0 / 8) << m.name;
    }
}

TEST(ChebyshevSeries, OrderOneIsTheConstantEverywhere) {
    const double c[] = {2.75};
    for (const GridMethod &m : gridMethods) {
        std::vector<double> out(7, sentinel);
        m.routine(7, 0, c, 1, out.data());
        for (double v : out) EXPECT_EQ(v, 2.75) << m.name;
    }
    NodeWithSeries fixture(0.25, 0.5, {0.25, 0.3, 0.5}, {2.75});
    for (const ObsMethod &m : obsMethods) {
        std::vector<double> out(3, sentinel);
        m.routine(fixture.data.data(), fixture.node, 1, out.data());
        for (double v : out) EXPECT_EQ(v, 2.75) << m.name;
    }
}

TEST(ChebyshevSeries, OrderTwoOnFourPointsIsLinearAtTheLeftEndsOfFourCells) {
    const double c[] = {3, 2};  // 3 + 2x at x = -1, -0.5, 0, 0.5
    const double expected[] = {1, 2, 3, 4};
    for (const GridMethod &m : gridMethods) {
        double out[4];
        m.routine(4, 0, c, 2, out);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(out[i], expected[i]) << m.name << " point " << i;
    }
}

TEST(ChebyshevSeries, GridRoutinesWriteExactlyTheirSlice) {
    const double c[] = {1, 2, 3};
    for (const GridMethod &m : gridMethods) {
        std::vector<double> out(20, sentinel);
        m.routine(5, 10, c, 3, out.data());
        for (int i = 0; i < 20; ++i) {
            if (i >= 10 && i < 15)
                EXPECT_NE(out[i], sentinel) << m.name << " entry " << i;
            else
                EXPECT_EQ(out[i], sentinel) << m.name << " entry " << i;
        }
    }
}

TEST(ChebyshevSeries, NothingIsWrittenForNoPoints) {
    const double c[] = {1, 2};
    for (const GridMethod &m : gridMethods) {
        for (int nPoints : {0, -4}) {
            double out[2] = {sentinel, sentinel};
            m.routine(nPoints, 0, c, 2, out);
            EXPECT_EQ(out[0], sentinel) << m.name;
            EXPECT_EQ(out[1], sentinel) << m.name;
        }
    }
    NodeWithSeries fixture(0.0, 1.0, {}, {1, 2});
    for (const ObsMethod &m : obsMethods) {
        double out[1] = {sentinel};
        m.routine(fixture.data.data(), fixture.node, 2, out);
        EXPECT_EQ(out[0], sentinel) << m.name;
    }
}

TEST(ChebyshevSeries, ForwardRoutinesOfOrderZeroLeaveZeros) {
    const double c[] = {5};
    std::vector<double> out(3, sentinel);
    coeffsToEst(bestKernelLevel(), 3, 0, c, 0, out.data());
    for (double v : out) EXPECT_EQ(v, 0.0);
    NodeWithSeries fixture(0.0, 1.0, {0.2, 0.4}, {5});
    double obsOut[2] = {sentinel, sentinel};
    coeffsToEval(bestKernelLevel(), fixture.data.data(), fixture.node, 0, obsOut);
    EXPECT_EQ(obsOut[0], 0.0);
    EXPECT_EQ(obsOut[1], 0.0);
}

TEST(ChebyshevSeries, ObservationsAtTheEndsMapToPlusAndMinusOne) {
    // At x = 1 every T_j is 1; at x = -1 they alternate.
    NodeWithSeries fixture(0.25, 0.5, {0.25, 0.5}, {1, 2, 4, 8});
    for (const ObsMethod &m : obsMethods) {
        double out[2];
        m.routine(fixture.data.data(), fixture.node, 4, out);
        EXPECT_EQ(out[0], 1 - 2 + 4 - 8) << m.name;
        EXPECT_EQ(out[1], 1 + 2 + 4 + 8) << m.name;
    }
}

TEST(ChebyshevSeries, BothRecurrencesMatchTheCosineFormOfTheSeries) {
#if defined(PWPOLY_TESTS_UNDER_QEMU_PPC)
    GTEST_SKIP() << "glibc's cos executes mffscrni, which qemu-ppc does not emulate";
#endif
    // The convention c0*T0 + ... + c(k-1)*T(k-1) with c0 at full weight,
    // checked against T_j(cos t) = cos(j t).
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> coef(-1.0, 1.0);
    for (int order : {1, 2, 5, 13, 40}) {
        std::vector<double> c(order);
        for (double &v : c) v = coef(rng);
        const int n = 64;
        for (const GridMethod &m : gridMethods) {
            std::vector<double> out(n);
            m.routine(n, 0, c.data(), order, out.data());
            for (int i = 0; i < n; ++i) {
                const double x = (static_cast<double>(i) / n) * 2 - 1;
                double expected = 0;
                for (int j = 0; j < order; ++j) expected += c[j] * std::cos(j * std::acos(x));
                EXPECT_NEAR(out[i], expected, 1e-12 * order * order)
                    << m.name << " order " << order;
            }
        }
    }
}

TEST(ChebyshevSeries, EveryEvaluatorGivesTheBitsOfTheStraightforwardForm) {
    std::mt19937_64 rng(5);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<double> c(23);
    for (double &v : c) v = unit(rng) - 0.5;
    std::vector<double> obs(50);
    for (double &v : obs) v = 0.25 + 0.25 * unit(rng);
    NodeWithSeries fixture(0.25, 0.5, obs, c);

    // Each routine's arrangement of the recurrences against the plain one in
    // tests/oracle, one step for every point at a time.
    struct Case {
        const char *name;
        std::function<void(double *)> fast, straightforward;
        int size;
    };
    const double *data = fixture.data.data();
    const Case cases[] = {
        {"coeffsToEst2",
         [&](double *out) { coeffsToEst2(bestKernelLevel(), 2000, 0, c.data(), 23, out); },
         [&](double *out) { oracle::coeffsToEst2(2000, 0, c.data(), 23, out); }, 2000},
        {"coeffsToEst",
         [&](double *out) { coeffsToEst(bestKernelLevel(), 2000, 0, c.data(), 23, out); },
         [&](double *out) { oracle::coeffsToEst(2000, 0, c.data(), 23, out); }, 2000},
        {"coeffsToEval2",
         [&](double *out) { coeffsToEval2(bestKernelLevel(), data, fixture.node, 23, out); },
         [&](double *out) { oracle::coeffsToEval2(data, fixture.node, 23, out); }, 50},
        {"coeffsToEval",
         [&](double *out) { coeffsToEval(bestKernelLevel(), data, fixture.node, 23, out); },
         [&](double *out) { oracle::coeffsToEval(data, fixture.node, 23, out); }, 50},
    };
    for (const Case &cs : cases) {
        std::vector<double> fast(cs.size, sentinel), straightforward(cs.size, -sentinel);
        cs.fast(fast.data());
        cs.straightforward(straightforward.data());
        for (int i = 0; i < cs.size; ++i)
            EXPECT_EQ(std::memcmp(&fast[i], &straightforward[i], sizeof(double)), 0)
                << cs.name << " " << i << ": " << fast[i] << " against " << straightforward[i];
    }
}

}  // namespace
}  // namespace pwpoly
