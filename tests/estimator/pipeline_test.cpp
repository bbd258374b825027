/*
 * Checks the way from a sample to the written density at three levels: the assembly of a pruned
 * tree into output points, the complete estimate through its plain, checked and progress-reporting
 * calls, and the same entry point loaded from the shared library. The assembly tests build small
 * trees by hand, so the expected value of each point is known. The estimate tests mostly run
 * through one helper that surrounds the output with guard cells and compares the data before and
 * after the call. Where two ways must agree exactly, results are compared bit by bit.
 */
#include "pipeline.h"

#ifdef _WIN32
#define NOMINMAX
#include <windows.h>
#else
#include <dlfcn.h>
#endif
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "pwpolydensity.h"
#include "series/chebyshev.h"
#include "straightforward_fits.h"
#include "tree/pruning.h"
#include "tree_fixtures.h"

namespace pwpoly {
namespace {

using testing::attachChildren;
using testing::makeFittedNode;

// Fills output cells before a call, so that a cell still holding it afterwards was not written.
const double sentinel = -999.0;
const double inf = std::numeric_limits<double>::infinity();
const double nan = std::numeric_limits<double>::quiet_NaN();

// A node that keeps its own order-2 fit c0 + c1*x: evaluated on its own grid
// it writes the mapped positions, which shows where each slice is evaluated.
IntervalNode *linearPiece(double left, double right, double c0, double c1) {
    // The two coefficient rows are the fits of order 1 and order 2. The kept order k selects row k
    // - 1, so the value 2 set below picks {c0, c1}.
    IntervalNode *node = makeFittedNode(left, right, {0.0, 0.0}, {{c0}, {c0, c1}});
    node->optPolyOrder = 2;
    return node;
}

// An order of -1 marks a node whose estimate comes from its children. The children hang on the
// node afterwards, so the tests free only the root.
IntervalNode *splitNode(double left, double right, IntervalNode *l, IntervalNode *r) {
    IntervalNode *node = makeFittedNode(left, right, {0.0});
    node->optPolyOrder = -1;
    attachChildren(node, l, r);
    return node;
}

// Position in [0, 1] of out[i] written by a piece over [left, right] that
// writes x = c1 * x_mapped with c0 = 0, c1 = 1 (so out holds x_mapped).
double positionOf(double xMapped, double left, double right) {
    // Maps [-1, 1] linearly onto [left, right]. On [0.5, 1], x = -1 gives 0.5 and x = -1/3 gives
    // 0.5 + 1/6.
    return left + (xMapped + 1) / 2 * (right - left);
}

TEST(TreeToEst, SplitRootGivesEachHalfItsSlice) {
    struct Case {
        int nBins;
        std::vector<double> expectedPositions;
        const char *why;
    };
    const Case cases[] = {
        {4, {0, 0.25, 0.5, 0.75}, "two points each, at i / nBins"},
        {5, {0, 0.25, 0.5, 0.5 + 1.0 / 6, 0.5 + 2.0 / 6}, "the right half takes the odd point"},
        {1, {0.5}, "a single point goes right, at the parent's midpoint"},
    };
    for (const Case &c : cases) {
        IntervalNode *root = splitNode(0, 1, linearPiece(0, 0.5, 0, 1), linearPiece(0.5, 1, 0, 1));
        std::vector<double> out(c.nBins, sentinel);
        treeToEst(root, out.data(), c.nBins, 0, 0, bestKernelLevel());
        for (int i = 0; i < c.nBins; ++i) {
            // Integer division sets the left share. For 5 points the left half has 2 and the right
            // half 3, spaced 1/6 apart over a width of 0.5; for 1 point the left half has none.
            const bool left = i < c.nBins / 2;
            const double position = positionOf(out[i], left ? 0 : 0.5, left ? 0.5 : 1);
            EXPECT_NEAR(position, c.expectedPositions[i], 1e-15) << c.why << ", point " << i;
        }
        freeTree(root);
    }
}

TEST(TreeToEst, PiecesWriteTheirOwnValuesLeftToRightAcrossLevels) {
    // [0, 0.5] split into quarters with constants 1 and 2; [0.5, 1] keeps 3.
    auto constant = [](double l, double r, double c) {
        IntervalNode *n = makeFittedNode(l, r, {0.0}, {{c}});
        n->optPolyOrder = 1;
        return n;
    };
    // The 8 points are shared 4 and 4 at the root, then the left 4 are shared 2 and 2. Unequal
    // depths must not shift the slice of a later piece.
    IntervalNode *root = splitNode(
        0, 1, splitNode(0, 0.5, constant(0, 0.25, 1), constant(0.25, 0.5, 2)), constant(0.5, 1, 3));
    std::vector<double> out(8, sentinel);
    treeToEst(root, out.data(), 8, 0, 0, bestKernelLevel());
    EXPECT_EQ(out, (std::vector<double>{1, 1, 2, 2, 3, 3, 3, 3}));
    freeTree(root);
}

TEST(TreeToEst, NodeKeepingItsOwnFitCoversItsSliceWhateverLiesBelow) {
    IntervalNode *root = splitNode(0, 1, linearPiece(0, 0.5, 7, 0), linearPiece(0.5, 1, 9, 0));
    // Replaces the split mark by order 1 while the children stay attached. Their constants 7 and 9
    // would show in the output if the assembly still went down.
    root->optPolyOrder = 1;
    root->coeffs[0][0] = 4;
    std::vector<double> out(6, sentinel);
    treeToEst(root, out.data(), 6, 0, 0, bestKernelLevel());
    for (double v : out) EXPECT_EQ(v, 4.0);
    freeTree(root);
}

TEST(TreeToEst, NoPointsOrNegativeCountsWriteNothing) {
    for (int nPoints : {0, -1, -7}) {
        IntervalNode *root = splitNode(0, 1, linearPiece(0, 0.5, 1, 1), linearPiece(0.5, 1, 1, 1));
        double guard[3] = {sentinel, sentinel, sentinel};
        // The call gets the middle cell, so a write just before or just after its start is noticed
        // too.
        treeToEst(root, guard + 1, nPoints, 0, 0, bestKernelLevel());
        EXPECT_EQ(guard[0], sentinel);
        EXPECT_EQ(guard[1], sentinel);
        EXPECT_EQ(guard[2], sentinel);
        freeTree(root);
    }
}

// Takes the midpoints of n equal cells, for example 0.125, 0.375, 0.625 and 0.875 for n = 4. The
// result is sorted and stays clear of 0 and 1.
std::vector<double> evenlySpread(int n) {
    std::vector<double> data(n);
    for (int i = 0; i < n; ++i) data[i] = (i + 0.5) / n;
    return data;
}

bool sameBits(const std::vector<double> &a, const std::vector<double> &b) {
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

// Runs computeDensity with guard cells around out and checks that only the
// nBins cells in between are written and data is left unchanged.
std::vector<double> guardedEstimate(const std::vector<double> &data, int nBins, double penalty,
                                    int maxPolyOrder) {
    // A negative count sizes the buffer as 0, which leaves just the 8 guard cells, but the call
    // below still receives the negative number itself.
    const int n = nBins > 0 ? nBins : 0;
    std::vector<double> buffer(n + 8, sentinel);
    const std::vector<double> before = data;
    computeDensity(data.data(), static_cast<int>(data.size()), buffer.data() + 4, nBins, penalty,
                   maxPolyOrder);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(buffer[i], sentinel) << "written before out";
        EXPECT_EQ(buffer[n + 4 + i], sentinel) << "written past out[nBins - 1]";
    }
    EXPECT_TRUE(sameBits(before, data)) << "data was written";
    return std::vector<double>(buffer.begin() + 4, buffer.begin() + 4 + n);
}

TEST(ComputeDensity, WritesExactlyNBinsValuesAndNeverTheData) {
    const std::vector<double> data = evenlySpread(100);
    for (int nBins : {0, 1, 5, 8, 64, 1000}) {
        const std::vector<double> out = guardedEstimate(data, nBins, 2.3, 100);
        for (double v : out) EXPECT_NE(v, sentinel);
    }
    guardedEstimate(data, -3, 2.3, 100);  // negative count: nothing written
}

TEST(CheckedEstimate, RefusesWhatComputeDensityLeavesUndefinedBeforeReadingIt) {
    const std::vector<double> data = evenlySpread(10);
    std::vector<double> out(8, sentinel);
    const struct {
        const double *data;
        int nData;
        double *out;
        int nBins;
        const char *why;
    } cases[] = {
        {data.data(), -1, out.data(), 8, "a negative count"},
        {nullptr, 10, out.data(), 8, "no data for ten observations"},
        {data.data(), 10, nullptr, 8, "no output for eight points"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(computeDensityChecked(c.data, c.nData, c.out, c.nBins, 1.0, 5),
                  PWPOLY_INVALID_ARGUMENT)
            << c.why;
        const pwpolyProgress none{nullptr, nullptr};
        // This call combines the bad arguments with a null progress, so it does not tell which of
        // the two is refused. The next call has good arguments, so there the missing report
        // function alone must be the cause.
        EXPECT_EQ(computeDensityProgress(c.data, c.nData, c.out, c.nBins, 1.0, 5, nullptr),
                  PWPOLY_INVALID_ARGUMENT)
            << c.why;
        EXPECT_EQ(computeDensityProgress(data.data(), 10, out.data(), 8, 1.0, 5, &none),
                  PWPOLY_INVALID_ARGUMENT)
            << "a progress without its report";
        for (double v : out) EXPECT_EQ(v, sentinel) << c.why << ": out was written";
    }
    // What stays defined is taken as before: no observations, no points.
    EXPECT_EQ(computeDensityChecked(nullptr, 0, out.data(), 8, 0.0, 0), PWPOLY_OK);
    // A null output is accepted here because no points are asked for.
    EXPECT_EQ(computeDensityChecked(data.data(), 10, nullptr, 0, 1.0, 5), PWPOLY_OK);
}

// Counts the reports and stops at the stopAt-th (0: never).
struct Stopper {
    int reports = 0, stopAt = 0;
    // Starts below the range of the reported values, so the first report cannot count as a step
    // back.
    double last = -1;
    bool monotone = true;
    static int report(void *context, double done) {
        Stopper *s = static_cast<Stopper *>(context);
        if (done < s->last) s->monotone = false;
        s->last = done;
        // A nonzero return asks for the stop. The counter is raised before the comparison and so
        // is at least 1, which is why a stopAt of 0 never matches.
        return ++s->reports == s->stopAt;
    }
};

TEST(EstimateProgress, AReportThatNeverStopsChangesNoBitAndOneThatStopsEndsTheCall) {
    std::mt19937_64 generator(11);
    std::normal_distribution<double> normal(0.5, 0.12);
    std::vector<double> bumps;
    // Clamps the normal values to [0, 1]; the sort that follows is needed because the draws come
    // in random order.
    for (int i = 0; i < 5000; ++i) bumps.push_back(std::min(1.0, std::max(0.0, normal(generator))));
    std::sort(bumps.begin(), bumps.end());
    for (const std::vector<double> &data : {evenlySpread(20000), bumps}) {
        const int n = static_cast<int>(data.size());
        std::vector<double> plain(512), watched(512);
        ASSERT_EQ(computeDensityChecked(data.data(), n, plain.data(), 512, 0.5 * std::log(n), n),
                  PWPOLY_OK);
        Stopper never;
        const pwpolyProgress watch{Stopper::report, &never};
        ASSERT_EQ(computeDensityProgress(data.data(), n, watched.data(), 512, 0.5 * std::log(n), n,
                                         &watch),
                  PWPOLY_OK);
        EXPECT_TRUE(sameBits(plain, watched));
        EXPECT_TRUE(never.monotone);
        EXPECT_EQ(never.last, 1.0);
        // More than two reports make half their number at least 1. A half of 0 would be taken as
        // never stop, and the cancelled result expected below would not come.
        ASSERT_GT(never.reports, 2);
        // Stops at the first, a middle and the last report. Even at the last one, where the
        // progress has reached 1.0, the call must return the cancelled status. This relies on the
        // same input giving the same number of reports.
        for (int k : {1, never.reports / 2, never.reports}) {
            Stopper stop;
            stop.stopAt = k;
            const pwpolyProgress p{Stopper::report, &stop};
            EXPECT_EQ(computeDensityProgress(data.data(), n, watched.data(), 512, 0.5 * std::log(n),
                                             n, &p),
                      PWPOLY_CANCELLED)
                << k;
            EXPECT_EQ(stop.reports, k) << "no report after the stop";
        }
    }
}

TEST(ComputeDensity, EmptySampleGivesNaNEverywhere) {
    const std::vector<double> out = guardedEstimate({}, 4, 0.0, 0);
    ASSERT_EQ(out.size(), 4u);
    // NaN is unequal to everything, itself included, so it has to be tested with isnan.
    for (double v : out) EXPECT_TRUE(std::isnan(v));
}

TEST(ComputeDensity, SingleObservationWithTheDefaultsGivesOne) {
    // Defaults for one observation: nBins 1, penalty 0, maxPolyOrder 1.
    for (double y : {0.0, 0.3, 0.5, 1.0}) {
        const std::vector<double> out = guardedEstimate({y}, 1, 0.0, 1);
        EXPECT_EQ(out[0], 1.0) << y;
    }
}

TEST(ComputeDensity, ScalesByTheReciprocalOfTheCountNotByDivision) {
    // An infinite penalty keeps the root's constant n; 49 * (1/49) is not 1.
    const std::vector<double> out = guardedEstimate(evenlySpread(49), 4, inf, 10);
    // In double precision 49 * (1.0 / 49) rounds to just below 1, so the two checks below tell the
    // product from a true division.
    const double reciprocal = 1.0 / 49;
    for (double v : out) {
        EXPECT_EQ(v, 49 * reciprocal);
        EXPECT_NE(v, 49.0 / 49);
    }
}

TEST(ComputeDensity, NaNPenaltyAlsoFallsBackToTheRootsConstant) {
    const std::vector<double> out = guardedEstimate(evenlySpread(64), 8, nan, 64);
    // The reciprocal of 64 is exact, so the expected value is exactly 1 and shows only that the
    // root's constant was kept.
    for (double v : out) EXPECT_EQ(v, 64 * (1.0 / 64));
}

TEST(ComputeDensity, EstimateOfASmoothSampleIsADensityCloseToTheTruth) {
    // Sample of the density 2x on [0, 1] by its quantiles sqrt(u).
    std::vector<double> data(4000);
    for (int i = 0; i < 4000; ++i) data[i] = std::sqrt((i + 0.5) / 4000);
    const std::vector<double> out = guardedEstimate(data, 64, 0.5 * std::log(4000.0), 12);
    double mean = 0;
    for (int i = 0; i < 64; ++i) {
        // Sums the estimate at the left ends i / 64. For the true density 2x this sum is 63/64,
        // about 0.984, so most of the tolerance of 0.02 below is taken up by the sum itself.
        mean += out[i] / 64;
        EXPECT_NEAR(out[i], 2.0 * i / 64, 0.15) << "at " << i / 64.0;
        // Leaves room for rounding, since the density falls to 0 at the left end.
        EXPECT_GE(out[i], -1e-9);
    }
    EXPECT_NEAR(mean, 1.0, 0.02);
}

TEST(ComputeDensity, DataBreakingTheAssumptionsStillGivesTheStraightforwardFormsEveryValue) {
    struct Case {
        std::vector<double> data;
        const char *why;
    };
    // The estimates may hold NaN, so these cases need the comparison by bits; with EXPECT_EQ a NaN
    // cell would fail even if both forms agreed.
    const Case cases[] = {
        {{0.9, 0.1, 0.5, 0.3, 0.7, 0.2}, "unsorted"},
        {{0.1, 0.2, nan, 0.6, 0.8}, "a NaN"},
        {{-0.5, 0.1, 0.4, 0.9, 1.5}, "outside [0, 1]"},
        {{0.5, 0.5, 0.5, 0.5}, "all equal to a split point"},
    };
    for (const Case &c : cases) {
        const std::vector<double> estimate = guardedEstimate(c.data, 8, 0.7, 6);
        // The expected values: the straightforward form in tests/oracle, which
        // fits every order of every node step by step, one observation at a
        // time, on the tree that the same data grow, with no screening and no
        // shared sums. Its output starts from another value than the guarded
        // estimate's, so a cell that neither writes cannot agree by accident.
        std::vector<double> expected(8, -777.0);
        oracle::computeDensity(c.data.data(), static_cast<int>(c.data.size()), expected.data(), 8,
                               0.7, 6);
        EXPECT_TRUE(sameBits(estimate, expected)) << c.why;
    }
}

TEST(ComputeDensity, OneCellPerSplitNodeAtTheFinestLevelIsEvaluatedAtTheMidpoint) {
    // nBins 8 with 1000 observations: nodes of width 1/8 are split, and a kept
    // split there hands its one point to the right child at the midpoint.
    std::vector<double> data(1000);
    for (int i = 0; i < 1000; ++i) data[i] = std::sqrt((i + 0.5) / 1000);
    // Grows and prunes by hand instead of calling computeDensity, so that the pruning's choices
    // can be overridden before the assembly.
    IntervalNode *root = new IntervalNode();
    DensityEstGrowTree(root, data.data(), 1000, 5, 8);
    DensityEstPruneTree(root, data.data(), 1000, 0.0, 0);
    IntervalNode *node = root;  // walk to the width-1/8 node [0.875, 1], forcing the splits
    while (node->rightInterval - node->leftInterval > 1.0 / 8) {
        // Marks the nodes of width 1, 1/2 and 1/4 as split, whatever the pruning chose. The shares
        // on this path are 8, 4, 2 and then 1 point, which is out[7].
        node->optPolyOrder = -1;
        node = node->rightChild;
    }
    ASSERT_NE(node->leftChild, nullptr);
    node->optPolyOrder = -1;
    const int order = node->rightChild->optPolyOrder;
    // A child that is itself split has order -1 and would make the index order - 1 below negative.
    ASSERT_GE(order, 1);
    std::vector<double> out(8, sentinel);
    treeToEst(root, out.data(), 8, 0, 0, bestKernelLevel());
    double expected;
    // Evaluates one point of the right child [0.9375, 1] directly, with the same kernel level as
    // the assembly, so the two values can be compared exactly.
    coeffsToEst(bestKernelLevel(), 1, 0, node->rightChild->coeffs[order - 1], order,
                &expected);  // x = -1
    EXPECT_EQ(out[7], expected);
    freeTree(root);
}

// The shared library opened as a C caller opens it (dlopen, or LoadLibrary).
#ifdef _WIN32
void *openLibrary(const char *path) { return reinterpret_cast<void *>(LoadLibraryA(path)); }
void *findSymbol(void *library, const char *name) {
    return reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(library), name));
}
void closeLibrary(void *library) { FreeLibrary(static_cast<HMODULE>(library)); }
// GetLastError holds the code of the latest failure in this thread, so this must be called before
// another system call replaces it.
std::string openError() { return "LoadLibrary error " + std::to_string(GetLastError()); }
#else
// RTLD_NOW resolves the symbols at once, so a missing one fails here and not at the first call.
// RTLD_LOCAL keeps the library's names out of the lookups of libraries loaded later.
void *openLibrary(const char *path) { return dlopen(path, RTLD_NOW | RTLD_LOCAL); }
void *findSymbol(void *library, const char *name) { return dlsym(library, name); }
void closeLibrary(void *library) { dlclose(library); }
std::string openError() {
    // Returns null when no error is pending, and a std::string must not be built from a null
    // pointer.
    const char *reason = dlerror();
    return reason ? reason : "";
}
#endif

TEST(SharedLibrary, ExportsComputeDensityUnderItsPlainNameWithTheSameResults) {
    void *library = openLibrary(PWPOLY_SHARED_LIBRARY_PATH);
    ASSERT_NE(library, nullptr) << openError();
    using Entry = void (*)(const double *, int, double *, int, double, int);
    // The lookup carries no type, so the cast must match the library's signature exactly. A name
    // mangled by C++ would not be found under this plain spelling.
    auto entry = reinterpret_cast<Entry>(findSymbol(library, "computeDensity"));
    ASSERT_NE(entry, nullptr) << openError();
    EXPECT_EQ(findSymbol(library, "fitPolysOnTree"), nullptr) << "internals stay hidden";
    const std::vector<double> data = evenlySpread(300);
    std::vector<double> viaLibrary(64), direct(64);
    entry(data.data(), 300, viaLibrary.data(), 64, 1.5, 300);
    computeDensity(data.data(), 300, direct.data(), 64, 1.5, 300);
    EXPECT_TRUE(sameBits(viaLibrary, direct));
    // Must come after the last call through the entry, whose address is not valid once the library
    // is unloaded.
    closeLibrary(library);
}

}  // namespace
}  // namespace pwpoly
