// The fast fitting path against the straightforward form: identical bits, at
// every kernel level this machine runs (each test is instantiated per level).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bounds/bound_constants.h"
#include "bounds/fit_screening.h"
#include "bounds/screening_bounds.h"
#include "call_defaults.h"
#include "common/constants.h"
#include "common/tuning.h"
#include "fit/exact_order_fit.h"
#include "fit/poly_fits.h"
#include "fit/tied_projection_sums.h"
#include "kernels/kernel_level.h"
#include "pipeline.h"
#include "pwpolydensity.h"
#include "samples.h"
#include "series/chebyshev.h"
#include "series/fit_kernels.h"
#include "series/node_points.h"
#include "straightforward_fits.h"
#include "tree/pruning.h"

namespace pwpoly {
namespace {

using testing::sampleKinds;

// Besides serving as penalties, inf is passed to addNode as the minimum width where a test wants a
// single node, and nan fills output buffers and marks "take the sample's default penalty" in the
// large-node table.
const double inf = std::numeric_limits<double>::infinity();
const double nan = std::numeric_limits<double>::quiet_NaN();

// Compares representations, not values: 0.0 and -0.0 differ here though == calls them equal, and a
// NaN matches a NaN of the same bits though == never does. Both matter, since the tests feed NaN
// and infinite input and demand identical results.
bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Seventeen significant digits tell any two distinct finite doubles apart, so a failure in the
// last bit still prints two different numbers.
std::string describe(double v) {
    std::ostringstream s;
    s.precision(17);
    s << v;
    return s.str();
}

// One instance of every test below per kernel level that runs here.
class FastFits : public ::testing::TestWithParam<KernelLevel> {
protected:
    // Handed to the fast side of each comparison; the oracle functions take no level, so every
    // instance is held to the same reference.
    KernelLevel level() const { return GetParam(); }
};

}  // namespace

// Test names and failure messages show the level by name.
void PrintTo(KernelLevel level, std::ostream *os) { *os << kernelLevelName(level); }

namespace {

// One set of arguments for computeDensity, in the order of the rows in callsFor. nBins is also the
// length of the output, so 0 means that nothing is written back to compare.
struct Call {
    int nBins;
    double penalty;
    int maxPolyOrder;
};

// The parameter corners for a sample of n: default and odd and oversized
// bin counts, zero, default, huge, infinite, NaN and negative penalties,
// order limits of 0, 1, small and the default.
#if defined(PWPOLY_EMULATED_COMPARISON_CASES)
// Under an emulator (some 80 times slower): samples up to 160 observations,
// the default order limit up to 24 of them, at most 20 orders otherwise.
const std::vector<int> comparisonSizes = {1, 2, 3, 5, 17, 64, 101, 160};
// callsFor gives samples of up to largestDefaultLimit observations an order limit of n and larger
// ones reducedLimit: here n = 17 gets 17, while n = 64 gets 20.
constexpr int largestDefaultLimit = 24, reducedLimit = 20;
const std::vector<int> treeComparisonSizes = {40, 150};
// Used both as the sample size and as the order limit of the test that compares every order, so
// its cost rises steeply with this number.
constexpr int everyOrderSampleSize = 80;
#else
const std::vector<int> comparisonSizes = {1, 2, 3, 5, 17, 64, 101, 256, 700, 2000};
// The same split as in the emulated branch, with more room: n = 256 keeps its full limit of 256
// orders, n = 700 drops to 40.
constexpr int largestDefaultLimit = 300, reducedLimit = 40;
// The first two sizes keep an order limit of n in the tree test, whose threshold is 333; 1500 is
// there for a deeper tree under a limit of 60.
const std::vector<int> treeComparisonSizes = {40, 333, 1500};
constexpr int everyOrderSampleSize = 150;
#endif

// Builds the table anew for each n because bin counts, penalties and limits depend on it. The
// first and last rows coincide when n is within both thresholds (n = 101 natively gives 101 twice)
// and part beyond: n = 700 gives 40 in the first and 150 in the last.
std::vector<Call> callsFor(int n) {
    // The local variable hides the function of the same name from here on, hence the qualified
    // call.
    const double defaultPenalty = pwpoly::defaultPenalty(n);
    // The straightforward form costs ~ n^3 with the default limit: keep it small.
    const int limit = n <= largestDefaultLimit ? n : reducedLimit;
    // The limits are chosen row by row: a few rows fix a small one (5, 3, 1, 0) whatever n is, so
    // for small samples they can exceed the number of observations. With n = 1 the first row asks
    // for 1 order and the third for 5.
    return {
        {defaultBinCount(n), defaultPenalty, limit},
        {defaultBinCount(n), 0.0, limit},
        {7, defaultPenalty, 5},
        {2 * n + 1, defaultPenalty, limit},
        {1, 1e6, limit},
        {0, defaultPenalty, limit},
        {16, inf, 3},
        {16, nan, limit},
        {16, 1e-300, limit},
        {8, -1.5, n <= 100 ? n : 12},
        {32, 0.3, 1},
        {4, 2.0, 0},
        // More orders than the first screening: the concavity bound excludes the rest.
        {defaultBinCount(n), defaultPenalty, n <= 300 ? n : 150},
    };
}

TEST_P(FastFits, EstimateHasTheBitsOfTheStraightforwardFormOnEveryKindOfSample) {
    bool compared = false;
    for (const auto &kind : sampleKinds()) {
        for (int n : comparisonSizes) {
            std::mt19937_64 rng(1000 + n);
            const std::vector<double> data = kind.make(n, rng);
            for (const Call &call : callsFor(n)) {
                if (n >= 700 && call.maxPolyOrder > 150) continue;
                const int slots = call.nBins > 0 ? call.nBins : 0;
                std::vector<double> fast(slots, -1.0), slow(slots, -2.0);
                computeDensityOrThrow(data.data(), n, fast.data(), call.nBins, call.penalty,
                                      call.maxPolyOrder, {level()});
                oracle::computeDensity(data.data(), n, slow.data(), call.nBins, call.penalty,
                                       call.maxPolyOrder);
                compared = true;
                for (int i = 0; i < slots; ++i) {
                    if (!sameBits(fast[i], slow[i])) {
                        ADD_FAILURE()
                            << kind.name << ", n = " << n << ", nBins = " << call.nBins
                            << ", penalty = " << call.penalty
                            << ", maxPolyOrder = " << call.maxPolyOrder << ": out[" << i << "] is "
                            << describe(fast[i]) << ", not " << describe(slow[i]);
                        break;
                    }
                }
            }
        }
    }
    EXPECT_TRUE(compared) << "the case table holds no call to compare";
}

// Walks two trees of the same shape in step.
void walkTogether(const IntervalNode *a, const IntervalNode *b,
                  const std::function<void(const IntervalNode *, const IntervalNode *)> &visit) {
    // A fatal assertion returns only from the current function. When one tree has a child that the
    // other lacks, this branch of the walk ends before a null is dereferenced, while callers
    // further up go on with the sibling branches.
    ASSERT_EQ(a == nullptr, b == nullptr);
    // Testing one pointer suffices, since the assertion above has shown that both are null or
    // neither is.
    if (!a) return;
    // The parent is visited before its children, so the first failure reported on a path is the
    // one nearest the root. A fatal failure inside visit ends only that visit, and the walk still
    // goes down to the children.
    visit(a, b);
    walkTogether(a->leftChild, b->leftChild, visit);
    walkTogether(a->rightChild, b->rightChild, visit);
}

// Walks the fast tree and the slow one's nodes at the same places. The fast
// tree grown for one penalty keeps nothing below its kept pieces: there the
// slow one's subtree is passed over, and only there.
void walkFastTree(const IntervalNode *fast, const IntervalNode *slow,
                  const std::function<void(const IntervalNode *, const IntervalNode *)> &visit) {
    ASSERT_EQ(fast == nullptr, slow == nullptr);
    if (!fast) return;
    visit(fast, slow);
    if (!fast->leftChild && slow->leftChild) {
        ASSERT_GE(fast->optPolyOrder, 1) << "a subtree released below a node that is split";
        return;
    }
    walkFastTree(fast->leftChild, slow->leftChild, visit);
    walkFastTree(fast->rightChild, slow->rightChild, visit);
}

// Compares the pruning of two trees node by node: decisions, costs, the chosen
// coefficients and likelihood.
void expectSamePruning(const IntervalNode *fast, const IntervalNode *slow,
                       const std::string &what) {
    walkFastTree(fast, slow, [&](const IntervalNode *f, const IntervalNode *s) {
        const std::string where =
            what + ", node [" + describe(s->leftInterval) + ", " + describe(s->rightInterval) + "]";
        // (Under the call's own penalty the fast tree keeps only the orders
        // up to its cheapest fitted one.)
        ASSERT_LE(f->maxPolyOrder, s->maxPolyOrder) << where;
        ASSERT_EQ(f->optPolyOrder, s->optPolyOrder) << where;
        ASSERT_TRUE(sameBits(f->prunedCost, s->prunedCost)) << where;
        if (f->optPolyOrder < 1) return;
        const int k = f->optPolyOrder;
        ASSERT_NE(f->coeffs[k - 1], nullptr) << where;
        ASSERT_EQ(std::memcmp(f->coeffs[k - 1], s->coeffs[k - 1], k * sizeof(double)), 0) << where;
        ASSERT_TRUE(sameBits(f->likelihoods[k - 1], s->likelihoods[k - 1]))
            << where << ", order " << k << ": " << describe(f->likelihoods[k - 1]) << " vs "
            << describe(s->likelihoods[k - 1]);
    });
}

// Zero, tiny, moderate, the default's neighbourhood, large, overflowing,
// infinite, NaN and negative penalties.
const double prunePenalties[] = {0.0,  1e-300, 1e-3,  0.3, 1.0, 3.2, 10.0,
                                 80.0, 1e6,    1e300, inf, nan, -1.5};

TEST_P(FastFits, TreeFittedForEachPenaltyPrunesToTheStraightforwardDecisionsCostsAndCoefficients) {
    for (const auto &kind : sampleKinds()) {
        for (int n : treeComparisonSizes) {
            std::mt19937_64 rng(7 + n);
            const std::vector<double> data = kind.make(n, rng);
            const int limit = n <= 333 ? n : 60;
            IntervalNode *slow = new IntervalNode();
            oracle::growAndFitTree(slow, data.data(), n, limit, defaultBinCount(n));
            std::vector<double> penalties(std::begin(prunePenalties), std::end(prunePenalties));
            penalties.push_back(defaultPenalty(n));
            for (double penalty : penalties) {
                IntervalNode *fast = new IntervalNode();
                DensityEstGrowTree(fast, data.data(), n, limit, defaultBinCount(n),
                                   {coverageForPenalty(penalty, n, limit), level(), penalty});
                DensityEstPruneTree(fast, data.data(), n, penalty, 0);
                DensityEstPruneTree(slow, data.data(), n, penalty, 0);
                expectSamePruning(fast, slow,
                                  std::string(kind.name) + ", n = " + std::to_string(n) +
                                      ", fitted and pruned at penalty " + describe(penalty));
                freeTree(fast);
            }
            freeTree(slow);
        }
    }
}

TEST_P(FastFits, TreeFittedForEveryNonNegativePenaltyServesEachOfThem) {
    // The tree a NaN penalty gets: it must serve every penalty >= 0 at once.
    for (const auto &kind : sampleKinds()) {
        std::mt19937_64 rng(8);
        const std::vector<double> data = kind.make(600, rng);
        IntervalNode *fast = new IntervalNode(), *slow = new IntervalNode();
        DensityEstGrowTree(fast, data.data(), 600, 50, defaultBinCount(600),
                           {FitCoverage::NonNegativePenalties, level()});
        oracle::growAndFitTree(slow, data.data(), 600, 50, defaultBinCount(600));
        for (double penalty : prunePenalties) {
            if (penalty < 0) continue;
            DensityEstPruneTree(fast, data.data(), 600, penalty, 0);
            DensityEstPruneTree(slow, data.data(), 600, penalty, 0);
            expectSamePruning(fast, slow,
                              std::string(kind.name) + ", pruned at penalty " + describe(penalty));
        }
        freeTree(fast);
        freeTree(slow);
    }
}

TEST_P(FastFits, EveryOrderCoverageReproducesEveryFitOfTheStraightforwardForm) {
    for (const auto &kind : sampleKinds()) {
        std::mt19937_64 rng(99);
        const std::vector<double> data = kind.make(everyOrderSampleSize, rng);
        IntervalNode *fast = new IntervalNode(), *slow = new IntervalNode();
        addNode(0.0, 1.0, everyOrderSampleSize, 0, 1.0 / 16, data.data(), fast);
        fitPolysOnTree(fast, everyOrderSampleSize, data.data(), {FitCoverage::EveryOrder, level()});
        oracle::growAndFitTree(slow, data.data(), everyOrderSampleSize, everyOrderSampleSize, 16);
        walkTogether(fast, slow, [&](const IntervalNode *f, const IntervalNode *s) {
            ASSERT_EQ(f->maxPolyOrder, s->maxPolyOrder);
            for (int k = 1; k <= f->maxPolyOrder; ++k) {
                ASSERT_EQ(std::memcmp(f->coeffs[k - 1], s->coeffs[k - 1], k * sizeof(double)), 0)
                    << kind.name << " order " << k;
                ASSERT_TRUE(sameBits(f->likelihoods[k - 1], s->likelihoods[k - 1]))
                    << kind.name << " order " << k;
            }
        });
        freeTree(fast);
        freeTree(slow);
    }
}

TEST_P(FastFits, TwoObservationNodesFitOrderTwoAsTheStraightforwardForm) {
    // Order 2's grid minimum is taken at the grid's ends (the line is
    // monotone); the fit must still equal the full grid search's.
    struct Case {
        double first, second;
        const char *why;
    };
    const Case cases[] = {
        {0.1, 0.1, "both near the left end: a steep falling line, mixed"},
        {0.95, 0.97, "both near the right end: a steep rising line, mixed"},
        {0.5, 0.5, "both at the centre: a flat line"},
        {0.0, 1.0, "at the two ends: weight 0, raw projections 0"},
        {0.0, 0.3, "one at an end, one inside"},
        {0.499, 0.501, "symmetric about the centre"},
    };
    for (const Case &c : cases) {
        const double data[2] = {c.first, c.second};
        // (Every penalty's tree keeps order 2; the call's own penalty's keeps
        // only the orders up to its cheapest.)
        IntervalNode *fast = new IntervalNode(), *slow = new IntervalNode();
        addNode(0.0, 1.0, 2, 0, 1.0, data, fast);
        fitPolysOnTree(fast, 2, data, {FitCoverage::NonNegativePenalties, level()});
        oracle::growAndFitTree(slow, data, 2, 2, 1);
        ASSERT_EQ(fast->maxPolyOrder, 2) << c.why;
        ASSERT_NE(fast->coeffs[1], nullptr) << c.why;
        EXPECT_EQ(std::memcmp(fast->coeffs[1], slow->coeffs[1], 2 * sizeof(double)), 0) << c.why;
        EXPECT_TRUE(sameBits(fast->likelihoods[1], slow->likelihoods[1])) << c.why;
        freeTree(fast);
        freeTree(slow);
    }
}

TEST_P(FastFits, ScreeningBoundsBracketEveryOrdersExactLikelihood) {
    // Single nodes of many shapes, every order bracketed by its bounds.
    for (const auto &kind : sampleKinds()) {
        for (int n : {6, 90, 900}) {
            std::mt19937_64 rng(3 * n);
            const std::vector<double> data = kind.make(n, rng);
            const int K = n <= 90 ? n : 120;
            IntervalNode *node = new IntervalNode();
            addNode(0.0, 1.0, n, 0, inf, data.data(), node);
            oracle::fitPolysOnTree(node, K, data.data());
            const NodePoints points = prepareNodePoints(node, data.data(), GetParam());
            const std::vector<double> &x = points.x, &w = points.w;
            const int padded = points.padded;
            const bool inside = points.inside;
            std::vector<double> a(K);
            // Only orders 0 and 1 summed exactly: the others carry their bound.
            std::vector<double> aError(K, 0.0);
            const int exactCount =
                inside
                    ? projectionSumsExactBelow(level(), x.data(), w.data(), padded, 2, K, a.data())
                    : (projectionSums(level(), x.data(), w.data(), padded, K, a.data()), K);
            const double weightSum = a[0];
            for (int m = 0; m < K; ++m) a[m] = a[m] * ((2 / PI) / n);
            a[0] = a[0] * 0.5;
            for (int m = exactCount; m < K; ++m)
                aError[m] = scaledCoefficientError(
                    (2 / PI) / n, looseProjectionSumError(weightSum, padded, m), a[m]);
            bool finite = inside;
            for (double v : a) finite = finite && std::isfinite(v);
            if (finite) {
                const std::vector<LikelihoodBounds> bounds =
                    screenLikelihoods(level(), {x.data(), w.data(), n, n, 0.0, 1.0},
                                      {a.data(), aError.data(), K}, K / 2, screeningGrid());
                std::vector<double> exactA(K), gridValues(nGrid);
                projectionSums(level(), x.data(), w.data(), padded, K, exactA.data());
                for (int m = 0; m < K; ++m) exactA[m] = exactA[m] * ((2 / PI) / n);
                exactA[0] = exactA[0] * 0.5;
                for (int k = 2; k <= K; ++k) {
                    const double exact = node->likelihoods[k - 1];
                    EXPECT_LE(bounds[k].low, exact)
                        << kind.name << ", n = " << n << ", order " << k;
                    EXPECT_GE(bounds[k].high, exact)
                        << kind.name << ", n = " << n << ", order " << k;
                    if (bounds[k].positiveOnGrid) {
                        // The claim that lets the exact fit skip its grid.
                        coeffsToEst2(level(), nGrid, 0, exactA.data(), k, gridValues.data());
                        EXPECT_GT(*std::min_element(gridValues.begin(), gridValues.end()), 0.0)
                            << kind.name << ", n = " << n << ", order " << k;
                    }
                }
            }
            freeTree(node);
        }
    }
}

#if !defined(PWPOLY_EMULATED_COMPARISON_CASES)
TEST_P(FastFits, NextToAPoleDeepDipsKeepTheNormalisationNarrow) {
    // Next to a pole the raw series dips far below zero and the fit's factor
    // g = 1 / (1 - 2 dip) is small; the raw coefficients' drift reaches the
    // half-integral only through g. Charged without g it made the
    // normalisation of high orders so uncertain that the screening could not
    // bound them, and tens of thousands were fitted exactly: minutes on 6e4
    // values of chi-square(1). Here the drift charged whole would leave
    // widths near 5e-3.
    const int n = 30000, K = n;
    std::mt19937_64 rng(5);
    const std::vector<double> data = testing::chiSquareOne(n, rng);
    IntervalNode *node = new IntervalNode();
    addNode(0.0, 1.0, n, 0, inf, data.data(), node);
    const NodePoints points = prepareNodePoints(node, data.data(), GetParam());
    std::vector<double> a(K), aError(K, 0.0);
    const int exactCount = projectionSumsExactBelow(level(), points.x.data(), points.w.data(),
                                                    points.padded, 2, K, a.data());
    const double weightSum = a[0];
    for (int m = 0; m < K; ++m) a[m] = a[m] * ((2 / PI) / n);
    a[0] = a[0] * 0.5;
    // As the all-orders sums carry them: with the exact fit's recurrence error.
    const std::vector<double> recurrence =
        weightedRecurrenceErrors(points.x.data(), points.w.data(), n, K);
    for (int m = exactCount; m < K; ++m)
        aError[m] = scaledCoefficientError(
            (2 / PI) / n, looseProjectionSumError(weightSum, points.padded, m) + recurrence[m],
            a[m]);
    const std::vector<OrderNormalisation> normalisation =
        orderNormalisations(level(), {a.data(), aError.data(), K}, n, screeningGrid());
    double widest = 0;
    int widestOrder = 0, deepDips = 0;
    for (int k = 2; k <= K; ++k) {
        ASSERT_TRUE(normalisation[k].certain) << "order " << k;
        if (!(normalisation[k].vMinEstimate < -10)) continue;  // g < 1 / 21
        ++deepDips;
        const double width = normalisation[k].sgHigh / normalisation[k].sgLow - 1;
        if (width > widest) {
            widest = width;
            widestOrder = k;
        }
    }
    ASSERT_GT(deepDips, 1000) << "the sample no longer dips deeply";
    EXPECT_LT(widest, 1e-3) << "order " << widestOrder;
    freeTree(node);
}

TEST_P(FastFits, APolesTopNodesSettleMostOrdersByBoundNotByScreeningThemAll) {
    // u^2 has a pole at 0: the top nodes' best order is 1, and against that
    // constant reference the floor's charges of the observations next to
    // the pole left every order to the screening (O(n K) per node, seconds
    // at n = 6e4). The reference raised where the negative part's charge
    // falls settles most of them.
    const int n = 60000;
    std::mt19937_64 rng(20262);
    const std::vector<double> data = testing::poleAtZero(n, rng);
    IntervalNode *root = new IntervalNode();
    addNode(0.0, 1.0, n, 0, 1.0 / 512, data.data(), root);
    FitCounts counts;
    fitPolysOnTree(root, n, data.data(),
                   {FitCoverage::OwnPenalty, level(), defaultPenalty(n), &counts});
    ASSERT_GE(counts.orders.size(), 3u);
    for (int depth = 0; depth < 3; ++depth)
        EXPECT_GT(counts.settledByBound[depth], 0.5 * counts.orders[depth]) << "level " << depth;
    freeTree(root);
}

TEST_P(FastFits, APoorFirstReferenceWidensItsWindowAndPrunesAsTheTreeForEveryPenalty) {
    // The claw's level-1 nodes are cheapest at order 9 of orders 1 to 16,
    // far below their best orders: against it the bound left every order up
    // to the limit to the screening. The window doubles (references 25, then
    // 64) and the bound against each settles most of them. The tree for
    // every penalty >= 0 takes no bound of this kind: its pruning at the
    // call's penalty is the judge.
    const int n = 60000, limit = 3000;
    std::mt19937_64 rng(31);
    const std::vector<double> data = testing::clawLike(n, rng);
    const double penalty = defaultPenalty(n);
    IntervalNode *own = new IntervalNode(), *every = new IntervalNode();
    addNode(0.0, 1.0, n, 0, 1.0 / 512, data.data(), own);
    addNode(0.0, 1.0, n, 0, 1.0 / 512, data.data(), every);
    FitCounts counts;
    fitPolysOnTree(own, limit, data.data(), {FitCoverage::OwnPenalty, level(), penalty, &counts});
    fitPolysOnTree(every, limit, data.data(), {FitCoverage::NonNegativePenalties, level()});
    ASSERT_GE(counts.orders.size(), 2u);
    EXPECT_GT(counts.settledByBound[1], 0.9 * counts.orders[1]);
    DensityEstPruneTree(own, data.data(), n, penalty, 0);
    DensityEstPruneTree(every, data.data(), n, penalty, 0);
    expectSamePruning(own, every, "claw, n = 60000, 3000 orders");
    freeTree(own);
    freeTree(every);
}
#endif

TEST_P(FastFits, TiedProjectionSumsGiveTheOneOrderAtATimeBits) {
    // Runs of equal positions (and the padding's zero weights) added by
    // jumps, against the kernels' exact sums of every order.
    struct Case {
        std::vector<double> data;
        int K;
        bool jumps;  // long enough runs for the jumps
        const char *why;
    };
    std::mt19937_64 rng(8);
    const std::vector<double> seven = testing::heavyTies(2000, rng);
    const std::vector<double> rounded = testing::roundedNormal(5000, rng);
    std::vector<double> atCentreAndEnds(300, 0.5);
    atCentreAndEnds.insert(atCentreAndEnds.begin(), 100, 0.0);
    atCentreAndEnds.insert(atCentreAndEnds.end(), 100, 1.0);
    const Case cases[] = {
        {seven, 400, true, "seven values, 2 000 observations"},
        {rounded, 900, true, "61 rounded values: sums that grow, shrink and cross zero"},
        {atCentreAndEnds, 300, true, "the centre (T_m(0) = 0 for odd m) and both ends"},
        {testing::uniformSample(500, rng), 50, false, "no ties: the kernels' sums"},
    };
    for (const Case &c : cases) {
        const int n = static_cast<int>(c.data.size());
        IntervalNode *node = new IntervalNode();
        addNode(0.0, 1.0, n, 0, inf, c.data.data(), node);
        const NodePoints points = prepareNodePoints(node, c.data.data(), GetParam());
        std::vector<double> tied(c.K, -1.0), kernel(c.K);
        ASSERT_EQ(
            tiedProjectionSums(points.x.data(), points.w.data(), points.padded, c.K, tied.data()),
            c.jumps)
            << c.why;
        projectionSums(level(), points.x.data(), points.w.data(), points.padded, c.K,
                       kernel.data());
        if (c.jumps) {
            for (int m = 0; m < c.K; ++m)
                ASSERT_TRUE(sameBits(tied[m], kernel[m]))
                    << c.why << ", order " << m << ": " << tied[m] << " against " << kernel[m];
        }
        freeTree(node);
    }
}

TEST_P(FastFits, TiedObservationsScoredOncePerValueGiveTheStraightforwardBits) {
    // The exact fit evaluates a run of equal positions once where runs are
    // long; its likelihood must keep the loop's bits, subtraction by
    // subtraction.
    struct Case {
        std::vector<double> data;
        const char *why;
    };
    std::vector<double> pairs, mostlyTied;
    for (int i = 0; i < 60; ++i) pairs.insert(pairs.end(), 2, (i + 0.5) / 60);
    for (int i = 0; i < 90; ++i) mostlyTied.push_back(i < 80 ? 0.25 * (1 + i % 3) : i / 90.0);
    std::sort(mostlyTied.begin(), mostlyTied.end());
    const Case cases[] = {
        {pairs, "every value twice: exactly half the observations start a run"},
        {mostlyTied, "three long runs among ten lone values"},
        {{0.0, 0.0, 0.0, 0.5, 1.0, 1.0, 1.0, 1.0}, "runs at both ends of the node"},
        {{-0.0, 0.0, 0.0, 0.0, 0.3, 0.3}, "a negative zero beside zeros: separate runs"},
    };
    for (const Case &c : cases) {
        const int n = static_cast<int>(c.data.size()), K = std::min(n, 40);
        IntervalNode *slow = new IntervalNode(), *fast = new IntervalNode();
        addNode(0.0, 1.0, n, 0, inf, c.data.data(), slow);
        addNode(0.0, 1.0, n, 0, inf, c.data.data(), fast);
        oracle::fitPolysOnTree(slow, K, c.data.data());
        const NodePoints points = prepareNodePoints(fast, c.data.data(), GetParam());
        std::vector<double> a(K);
        projectionSums(level(), points.x.data(), points.w.data(), points.padded, K, a.data());
        for (int m = 0; m < K; ++m) a[m] = a[m] * ((2 / PI) / n);
        a[0] = a[0] * 0.5;
        fast->maxPolyOrder = K;
        fast->likelihoods = new double[K];
        fast->coeffs = new double *[K]();
        for (int k = 1; k <= K; ++k) {
            fitOrderExactly(level(), fast, c.data.data(), a.data(), k, false, points.x.data());
            EXPECT_TRUE(sameBits(fast->likelihoods[k - 1], slow->likelihoods[k - 1]))
                << c.why << ", order " << k << ": " << fast->likelihoods[k - 1] << " against "
                << slow->likelihoods[k - 1];
        }
        freeTree(fast);
        freeTree(slow);
    }
}

TEST(GridScreening, MinimaOfThousandsOfOrdersAreThoseOfThePlainRecurrenceAtEachPoint) {
    // Orders are taken in blocks with each point's recurrence carried from
    // one block to the next: orders past the first blocks must see the same
    // values as one unbroken recurrence. The unfused levels compute it as
    // written here; points past the last full vector and past a chunk of
    // points are in the case too.
    std::mt19937_64 rng(45);
    std::uniform_real_distribution<double> u(-1.0, 1.0), small(-1e-3, 1e-3);
    const int n = 2003, K = 9001;
    std::vector<double> x(n), a(K);
    for (double &v : x) v = u(rng);
    for (double &c : a) c = small(rng);
    a[0] = 0.5;
    std::vector<double> expected(K, HUGE_VAL);
    expected[0] = a[0];
    for (int j = 0; j < n; ++j) {
        double tPrev = 1.0, t = x[j], p = a[0];
        for (int k = 2; k <= K; ++k) {
            p = p + a[k - 1] * t;
            expected[k - 1] = std::min(expected[k - 1], p);
            const double next = (x[j] + x[j]) * t - tPrev;
            tPrev = t;
            t = next;
        }
    }
    for (KernelLevel level : {KernelLevel::Baseline, KernelLevel::Avx2}) {
        std::vector<double> minima(K);
        screenSeriesMinima(level, x.data(), n, a.data(), K, minima.data());
        for (int k = 1; k <= K; ++k)
            ASSERT_TRUE(sameBits(minima[k - 1], expected[k - 1]))
                << kernelLevelName(level) << ", order " << k << ": " << minima[k - 1] << " vs "
                << expected[k - 1];
    }
}

TEST_P(FastFits, ScreeningReadsTheInnerRunInPlaceAndGathersOtherwiseToTheSameBits) {
    // Ascending positions with a few near each end (weights above the inner
    // cut) and one at each end (weight 0): the inner points are one run. The
    // same positions with the first of the right end's few moved into the
    // middle keep both the inner and the outer points' order, so the
    // gathered screening must give the run's bits.
    std::mt19937_64 rng(21);
    std::uniform_real_distribution<double> u(-0.99, 0.99);
    const int n = 3001, K = 40;
    std::vector<double> x(n);
    for (double &v : x) v = u(rng);
    const double ends[] = {-1.0, -0.99999999, -0.9999999, 0.9999999, 0.99999999, 1.0};
    for (int i = 0; i < 6; ++i) x[i] = ends[i];
    std::sort(x.begin(), x.end());
    std::vector<double> moved(x);
    const int firstRightEnd = n - 3;  // 0.9999999
    moved.erase(moved.begin() + firstRightEnd);
    moved.insert(moved.begin() + n / 2, x[firstRightEnd]);
    auto weightsOf = [](const std::vector<double> &positions) {
        std::vector<double> w(positions.size());
        for (size_t j = 0; j < positions.size(); ++j) w[j] = positionWeight(positions[j]);
        return w;
    };
    // One series for both: the sorted node's sums.
    const std::vector<double> sortedWeights = weightsOf(x);
    std::vector<double> a(K), aError(K, 0.0);
    projectionSums(level(), x.data(), sortedWeights.data(), n, K, a.data());
    for (int m = 0; m < K; ++m) a[m] = a[m] * ((2 / PI) / n);
    a[0] = a[0] * 0.5;
    auto boundsOf = [&](const std::vector<double> &positions) {
        const std::vector<double> w = weightsOf(positions);
        return screenLikelihoods(level(), {positions.data(), w.data(), n, n, 0.0, 1.0},
                                 {a.data(), aError.data(), K}, K, screeningGrid());
    };
    const std::vector<LikelihoodBounds> run = boundsOf(x), gathered = boundsOf(moved);
    int bounded = 0;
    for (int k = 2; k <= K; ++k) {
        EXPECT_TRUE(sameBits(run[k].estimate, gathered[k].estimate)) << "order " << k;
        EXPECT_TRUE(sameBits(run[k].low, gathered[k].low)) << "order " << k;
        EXPECT_TRUE(sameBits(run[k].high, gathered[k].high)) << "order " << k;
        EXPECT_EQ(run[k].positiveOnGrid, gathered[k].positiveOnGrid) << "order " << k;
        bounded += std::isfinite(run[k].low) && std::isfinite(run[k].high);
    }
    EXPECT_GE(bounded, 20) << "the screening must bound many orders for the comparison to bite";
}

TEST_P(FastFits, ProjectionSumsEqualTheOneOrderAtATimeLoop) {
    std::mt19937_64 rng(5);
    std::uniform_real_distribution<double> u(-1, 1);
    for (int n : {1, 3, 4, 7, 1029, 2500}) {
        for (int K : {1, 2, 3, 9, 10, 17, 64}) {
            // Positions and weights made up directly, not a node's: zero weights
            // inside and NaN or infinite entries, which no node would give.
            std::vector<double> x(n), w(n);
            for (int j = 0; j < n; ++j) {
                // Every eleventh weight is zero, starting with j = 0, so the sample of one point
                // has nothing but a zero weight. If its x is negative, the order 1 product is
                // -0.0, and only a sum that starts from 0.0 ends as 0.0 and not -0.0.
                x[j] = u(rng);
                w[j] = j % 11 == 0 ? 0.0 : std::pow(1 - x[j] * x[j], -0.5);
            }
            // The weights were computed before this, so w[2] stays finite. Order 0 does not see
            // the NaN, as T_0 is 1 whatever x is; from order 1 on each sum is NaN, and its bits
            // must match too. The size guards keep the writes within the arrays.
            if (n > 3) x[2] = nan;  // NaN, infinities and an outside position propagate alike
            if (n > 5) x[5] = 1.5;
            if (n > 6) w[6] = inf;
            std::vector<double> sums(K);
            projectionSums(level(), x.data(), w.data(), n, K, sums.data());
            // t holds T_m and tPrev holds T_(m-1) for each point. The zeros in tPrev are never
            // used in arithmetic, because the step from order 0 takes x directly.
            std::vector<double> t(n, 1.0), tPrev(n, 0.0);
            for (int m = 0; m < K; ++m) {
                double s = 0;
                // Adding in ascending j from 0.0 defines the expected bits. Floating-point
                // addition is not associative, so a kernel that added the points in another order
                // would in general miss them.
                for (int j = 0; j < n; ++j) s = s + w[j] * t[j];
                ASSERT_TRUE(sameBits(s, sums[m])) << "n = " << n << ", K = " << K << ", m = " << m;
                for (int j = 0; j < n; ++j) {
                    // The recurrence T_(m+1) = 2x T_m - T_(m-1). For x = 0.5 it gives 1, 0.5, then
                    // 1 * 0.5 - 1 = -0.5, then 1 * -0.5 - 0.5 = -1. Doubling by x + x is exact, so
                    // the rounding comes from the product and the difference.
                    const double next = m == 0 ? x[j] : (x[j] + x[j]) * t[j] - tPrev[j];
                    tPrev[j] = t[j];
                    t[j] = next;
                }
            }
        }
    }
}

TEST_P(FastFits, LooseProjectionSumsKeepTheLowOrdersExactAndTheRestWithinTheirBound) {
    std::mt19937_64 rng(9);
    std::uniform_real_distribution<double> u(-1, 1);
    struct Case {
        int n, exactOrders, K;
        const char *why;
    } cases[] = {
        {1029, 2, 40, "every order past 1 loose, with a scalar tail"},
        {1024, 18, 64, "one exact group, then loose groups of eight"},
        {4096, 10, 11, "a half exact group covers the request"},
        {2003, 26, 40, "a whole exact group, a half one, then loose groups"},
        {5, 18, 3, "fewer orders than the exact request"},
        {3000, 2, 700, "high orders, whose Chebyshev values carry more rounding"},
    };
    for (const Case &c : cases) {
        // Positions on [-1, 1] directly, with both ends placed at will.
        std::vector<double> x(c.n), w(c.n);
        for (int j = 0; j < c.n; ++j) {
            // Multiples of 97 are put on an end: even ones such as 0 and 194 at -1, odd ones such
            // as 97 at 1. The ends are where the weight needs special treatment.
            x[j] = j % 97 == 0 ? (j % 2 ? 1.0 : -1.0) : u(rng);
            w[j] = positionWeight(x[j]);
        }
        std::vector<double> exact(c.K), loose(c.K);
        projectionSums(level(), x.data(), w.data(), c.n, c.K, exact.data());
        const int exactCount = projectionSumsExactBelow(level(), x.data(), w.data(), c.n,
                                                        c.exactOrders, c.K, loose.data());
        // The kernel may keep more orders exact than asked, because it works in groups, but never
        // fewer than both the request and K allow. With 18 requested and K = 3, all 3 must be
        // exact.
        EXPECT_GE(exactCount, std::min(c.K, c.exactOrders)) << c.why;
        for (int m = 0; m < c.K; ++m) {
            // The returned count decides which promise applies: identical bits below it, the error
            // bound from there on. exact[0], the sum of the weights, sets the scale of that bound.
            if (m < exactCount)
                ASSERT_TRUE(sameBits(exact[m], loose[m])) << c.why << ", m = " << m;
            else
                ASSERT_LE(std::fabs(exact[m] - loose[m]), looseProjectionSumError(exact[0], c.n, m))
                    << c.why << ", m = " << m;
        }
    }
}

TEST_P(FastFits, BlockSumsLieWithinTheirBoundOfTheRealSumsBesideTheProjectionSums) {
    // Each block's sum of T_m against the real sum (in long double, from
    // cos(m arccos x)): within the recurrence's error per term and the loose
    // summation's bound, as the block bound takes them. The projection sums
    // of the same pass are those of the two-weight kernel's first weights.
    std::mt19937_64 rng(10);
    std::uniform_real_distribution<double> uniform(-1, 1);
    struct Case {
        std::vector<int> start;
        int K;
        const char *why;
    } cases[] = {
        {{0, 1}, 40, "one block of one point"},
        {{0, 3, 4, 9, 17, 25, 42}, 40, "blocks of 3, 1, 5, 8, 8 and 17 points"},
        {{0, 2500}, 13, "one block over three chunks, orders past a group's end"},
        {{0, 1000, 1001, 3100}, 64, "a block of one between two large ones, across chunks"},
        {{0, 16, 32, 48, 64}, 2, "orders 0 and 1 only"},
    };
    for (const Case &c : cases) {
        // Block b covers the points from start[b] up to but not including start[b + 1], so the
        // last entry is the number of points and there is one block fewer than entries: {0, 3, 4,
        // 9, 17, 25, 42} means n = 42 and B = 6.
        const int n = c.start.back(), B = static_cast<int>(c.start.size()) - 1;
        std::vector<double> x(n), w(n);
        for (int j = 0; j < n; ++j) {
            x[j] = j % 61 == 0 ? (j % 2 ? 1.0 : -1.0) : uniform(rng);
            w[j] = positionWeight(x[j]);
        }
        // NaN fails every comparison below, so an entry the kernel does not write is reported. The
        // block sums are stored order by order, with block b of order m at m * B + b; the index is
        // widened before multiplying.
        std::vector<double> sums(c.K, nan), blockSums(static_cast<size_t>(c.K) * B, nan);
        projectionSumsWithBlockSums(level(), x.data(), w.data(), n, c.K, c.start.data(), B,
                                    sums.data(), blockSums.data());
        std::vector<double> twoWeight(c.K), unit(c.K);
        projectionSumsWithUnitSums(level(), x.data(), w.data(), n, n, c.K, twoWeight.data(),
                                   unit.data());
        std::vector<double> exact(c.K);
        projectionSums(level(), x.data(), w.data(), n, c.K, exact.data());
        for (int m = 0; m < c.K; ++m) {
            if (m < 2)
                EXPECT_TRUE(sameBits(sums[m], exact[m])) << c.why << ", m = " << m;
            else
                EXPECT_LE(std::fabs(sums[m] - exact[m]), looseProjectionSumError(exact[0], n, m))
                    << c.why << ", m = " << m;
        }
        for (int b = 0; b < B; ++b) {
            const int size = c.start[b + 1] - c.start[b];
            for (int m = 0; m < c.K; ++m) {
                long double real = 0;
                // Evaluates T_m independently of the recurrence, so an error shared by all the
                // kernels would still show.
                for (int j = c.start[b]; j < c.start[b + 1]; ++j)
                    real += std::cos(m * std::acos(static_cast<long double>(x[j])));
                const double recurrence = chebyshevRecurrenceError(m);
                // Two sources of error add up: each of the size terms may be off by the recurrence
                // error, and the summation rounds values no larger than 1 + recurrence. For a
                // block of 8 points that is 8r plus the summation factor times 12 u times 8 (1 +
                // r), with r for the recurrence error.
                const double bound = size * recurrence + bounds::summationFactor * (size + 4) *
                                                             bounds::u * size * (1 + recurrence);
                const double got = blockSums[static_cast<size_t>(m) * B + b];
                if (m == 0) {
                    // T_0 is 1 at each point, so the sum is a small whole number, which a double
                    // holds exactly whatever the order of the additions.
                    EXPECT_EQ(got, size) << c.why << ", block " << b;
                }
                // The real sum's own error in long double is far below the bound
                // (1e-18 per term against 1e-16 for order 1).
                EXPECT_LE(std::fabs(static_cast<long double>(got) - real), bound + 1e-17L * size)
                    << c.why << ", block " << b << ", m = " << m;
            }
        }
    }
}

TEST_P(FastFits, TwoWeightSumsKeepTheFirstWeightsSumsAndBoundTheSecondWeightsOnes) {
    std::mt19937_64 rng(10);
    std::uniform_real_distribution<double> u(-1, 1), positive(0.1, 3);
    struct Case {
        int n, padding, K;
        bool unitSecondWeights;
        const char *why;
    } cases[] = {
        {1029, 3, 40, true, "unit weights, zero on the padding, a scalar tail"},
        {1030, 2, 23, true, "unit weights, a padded vector after two real points"},
        {4, 0, 40, true, "unit weights, one vector and no padding"},
        {5, 2095, 12, true, "unit weights for a few points, then zero weights past a chunk"},
        {2048, 0, 64, false, "any weights, a small node's full limit of orders"},
        {13, 0, 7, true, "a partial group of four orders, a scalar tail"},
        {700, 0, 2, false, "orders 0 and 1 only"},
        {5, 3, 1, true, "one order"},
    };
    for (const Case &c : cases) {
        const int padded = c.n + c.padding;
        // The arrays start at zero and only the first n entries are filled, so the padding has
        // zero weight in both sums. It must not change the results, only the number of points the
        // kernel handles.
        std::vector<double> x(padded, 0.0), w(padded, 0.0), v(padded, 0.0);
        for (int j = 0; j < c.n; ++j) {
            x[j] = j % 89 == 0 ? (j % 2 ? 1.0 : -1.0) : u(rng);
            w[j] = positionWeight(x[j]);
            v[j] = c.unitSecondWeights ? 1.0 : positive(rng);
        }
        std::vector<double> exactW(c.K), exactV(c.K), sums(c.K), second(c.K);
        projectionSums(level(), x.data(), w.data(), padded, c.K, exactW.data());
        projectionSums(level(), x.data(), v.data(), padded, c.K, exactV.data());
        projectionSumsTwoWeights(level(), x.data(), w.data(), v.data(), padded, c.K, sums.data(),
                                 second.data());
        // Used for both kernels, as it reads sums and second by reference at the time of the call.
        // Its fatal assertions end only the lambda, so a failure in the first form does not stop
        // the second from being checked.
        auto check = [&](const char *form) {
            for (int m = 0; m < c.K; ++m) {
                if (m < 2) {
                    ASSERT_TRUE(sameBits(sums[m], exactW[m])) << c.why << form << ", m = " << m;
                    ASSERT_TRUE(sameBits(second[m], exactV[m])) << c.why << form << ", m = " << m;
                } else {
                    ASSERT_LE(std::fabs(sums[m] - exactW[m]),
                              looseProjectionSumError(exactW[0], padded, m))
                        << c.why << form << ", m = " << m;
                    // Each series is bounded by its own order 0 sum. For unit weights that is the
                    // number of real points: 1029 in the first case, although 1032 entries are
                    // summed.
                    ASSERT_LE(std::fabs(second[m] - exactV[m]),
                              looseProjectionSumError(exactV[0], padded, m))
                        << c.why << form << ", m = " << m;
                }
            }
        };
        check("");
        if (!c.unitSecondWeights) continue;
        // The same sums with the unit weights implied by the count alone.
        std::fill(sums.begin(), sums.end(), -7.0);
        std::fill(second.begin(), second.end(), -7.0);
        // Takes the real and the padded count separately: points below n count with weight 1 and
        // the padding with 0, which is what v held in the call above.
        projectionSumsWithUnitSums(level(), x.data(), w.data(), c.n, padded, c.K, sums.data(),
                                   second.data());
        check(", unit weights by count");
    }
}

TEST_P(FastFits, OrdersNoPenaltyCanChooseKeepNoCoefficientsAndALikelihoodAboveTheWinner) {
    std::mt19937_64 rng(12);
    const std::vector<double> data = testing::smoothMixture(3000, rng);
    IntervalNode *root = new IntervalNode();
    addNode(0.0, 1.0, 3000, 0, inf, data.data(), root);
    fitPolysOnTree(root, 3000, data.data(), {FitCoverage::NonNegativePenalties, level()});
    int materialised = 0;
    for (int k = 1; k <= root->maxPolyOrder; ++k) materialised += root->coeffs[k - 1] != nullptr;
    EXPECT_GE(materialised, 1);
    EXPECT_LT(materialised, 30) << "only orders some penalty can choose are fitted";
    for (double penalty : {0.0, defaultPenalty(3000), 50.0}) {
        DensityEstPruneTree(root, data.data(), 3000, penalty, 0);
        ASSERT_GE(root->optPolyOrder, 1);
        EXPECT_NE(root->coeffs[root->optPolyOrder - 1], nullptr);
    }
    freeTree(root);
}

TEST_P(FastFits, NodesWhoseObservationsAllSitAtTheirEndsFitOnlyOrderOneAndPruneAsBefore) {
    // Values tied at 0.5, a split point, the others below 0.45: every
    // node [0.5 - 2^-d, 0.5] from d = 5 on holds them all at x = +1, where
    // they weigh 0, so every order's fit is zero and scores as order 1's.
    const int n = 350, tied = 150;
    std::mt19937_64 rng(31);
    std::vector<double> data = testing::uniformSample(n - tied, rng);
    for (double &v : data) v = v * 0.45;  // none in [0.45, 1]
    data.insert(data.end(), tied, 0.5);
    std::sort(data.begin(), data.end());
    const double penalty = defaultPenalty(n);
    IntervalNode *slow = new IntervalNode(), *fast = new IntervalNode();
    oracle::growAndFitTree(slow, data.data(), n, n, defaultBinCount(n));
    addNode(0.0, 1.0, n, 0, std::max(1.0 / defaultBinCount(n), 1.0 / n), data.data(), fast);
    fitPolysOnTree(fast, n, data.data(), {FitCoverage::OwnPenalty, level(), penalty});
    int endNodes = 0;
    walkTogether(fast, slow, [&](const IntervalNode *f, const IntervalNode *) {
        // The tied values alone, at one end of the node.
        if (f->nObs != tied || (f->leftInterval != 0.5 && f->rightInterval != 0.5)) return;
        ++endNodes;
        int fitted = 0;
        for (int k = 1; k <= f->maxPolyOrder; ++k) fitted += f->coeffs[k - 1] != nullptr;
        EXPECT_EQ(fitted, 1) << "node [" << f->leftInterval << ", " << f->rightInterval << "]";
    });
    EXPECT_GE(endNodes, 4);
    DensityEstPruneTree(fast, data.data(), n, penalty, 0);
    DensityEstPruneTree(slow, data.data(), n, penalty, 0);
    expectSamePruning(fast, slow, "values tied at a split point");
    freeTree(fast);
    freeTree(slow);
}

TEST_P(FastFits, TreeFittedForOnePenaltyFitsOnlyOrdersThatPenaltyCanChoose) {
    std::mt19937_64 rng(12);
    const std::vector<double> data = testing::smoothMixture(3000, rng);
    const double penalty = defaultPenalty(3000);
    IntervalNode *every = new IntervalNode(), *own = new IntervalNode();
    addNode(0.0, 1.0, 3000, 0, inf, data.data(), every);
    addNode(0.0, 1.0, 3000, 0, inf, data.data(), own);
    fitPolysOnTree(every, 3000, data.data(), {FitCoverage::NonNegativePenalties, level()});
    fitPolysOnTree(own, 3000, data.data(), {FitCoverage::OwnPenalty, level(), penalty});
    int fittedEvery = 0, fittedOwn = 0;
    for (int k = 1; k <= own->maxPolyOrder; ++k) {
        fittedEvery += every->coeffs[k - 1] != nullptr;
        fittedOwn += own->coeffs[k - 1] != nullptr;
    }
    EXPECT_LT(fittedOwn, fittedEvery)
        << "the hull over all penalties needs more orders than one point";
    DensityEstPruneTree(own, data.data(), 3000, penalty, 0);
    DensityEstPruneTree(every, data.data(), 3000, penalty, 0);
    ASSERT_EQ(own->optPolyOrder, every->optPolyOrder);
    EXPECT_NE(own->coeffs[own->optPolyOrder - 1], nullptr);
    freeTree(every);
    freeTree(own);
}

TEST_P(FastFits, TreeGrownForItsOwnPenaltyHoldsOnlyThePrunedTreeAndEstimatesAsTheWholeOne) {
    // Grown as it is fitted, with every subtree below a kept piece released
    // at once: each node left with children is split, and the estimate is
    // the one from the whole tree fitted for every penalty and pruned after.
    std::mt19937_64 rng(44);
    const int n = 5000, nBins = defaultBinCount(n);
    const std::vector<double> data = testing::clawLike(n, rng);
    const double penalty = defaultPenalty(n);
    IntervalNode *own = new IntervalNode(), *every = new IntervalNode();
    DensityEstGrowTree(own, data.data(), n, n, nBins, {FitCoverage::OwnPenalty, level(), penalty});
    DensityEstGrowTree(every, data.data(), n, n, nBins,
                       {FitCoverage::NonNegativePenalties, level()});
    int held = 0, whole = 0, splitWithChildren = 0;
    const std::function<void(const IntervalNode *, int &)> count = [&](const IntervalNode *node,
                                                                       int &nodes) {
        ++nodes;
        if (node->leftChild) {
            count(node->leftChild, nodes);
            count(node->rightChild, nodes);
        }
    };
    count(own, held);
    count(every, whole);
    walkTogether(own, own, [&](const IntervalNode *node, const IntervalNode *) {
        if (!node->leftChild) return;
        ++splitWithChildren;
        EXPECT_EQ(node->optPolyOrder, -1)
            << "[" << node->leftInterval << ", " << node->rightInterval
            << "] keeps children it never uses";
    });
    EXPECT_GT(splitWithChildren, 0);
    EXPECT_LT(10 * held, whole) << "the claw's pieces are few and wide";
    DensityEstPruneTree(own, data.data(), n, penalty, 0);
    DensityEstPruneTree(every, data.data(), n, penalty, 0);
    std::vector<double> fromOwn(nBins), fromEvery(nBins);
    treeToEst(own, fromOwn.data(), nBins, 0, 0, level());
    treeToEst(every, fromEvery.data(), nBins, 0, 0, level());
    EXPECT_EQ(std::memcmp(fromOwn.data(), fromEvery.data(), nBins * sizeof(double)), 0);
    freeTree(own);
    freeTree(every);
}

#if !defined(PWPOLY_EMULATED_COMPARISON_CASES)
// (Nodes this large cost the straightforward form seconds natively; an
// emulator would take many minutes.)
TEST_P(FastFits,
       LargeNodesOfFewOrdersBoundTheirHighOrdersByBlocksAndPruneAsTheStraightforwardForm) {
    struct Case {
        std::vector<double> (*make)(int, std::mt19937_64 &);
        const char *why;
        double penalty;    // NaN: the sample's default
        bool rootSettles;  // the block bound must settle orders at the root
    };
    const Case cases[] = {
        {testing::smoothMixture, "smooth mixture, default penalty", nan, true},
        {testing::smoothMixture, "smooth mixture, penalty 0", 0.0, false},
        {testing::degreeThirtyDensity, "degree-30 density, default penalty", nan, false},
        {testing::hugeSpike, "one huge spike, default penalty", nan, false},
    };
    // Only the root is large enough: its children take the other paths.
    const int n = tuning::blockBoundFrom + 1000, limit = 40;
    for (const Case &c : cases) {
        std::mt19937_64 rng(29);
        const std::vector<double> data = c.make(n, rng);
        const double penalty = std::isnan(c.penalty) ? defaultPenalty(n) : c.penalty;
        const std::string what = std::string(c.why) + ", n = " + std::to_string(n);
        IntervalNode *slow = new IntervalNode(), *fast = new IntervalNode();
        oracle::growAndFitTree(slow, data.data(), n, limit, defaultBinCount(n));
        const double minWidth = std::max(1.0 / defaultBinCount(n), 1.0 / n);
        addNode(0.0, 1.0, n, 0, minWidth, data.data(), fast);
        FitCounts counts;
        fitPolysOnTree(fast, limit, data.data(),
                       {coverageForPenalty(penalty, n, limit), level(), penalty, &counts});
        if (c.rootSettles) {
            ASSERT_FALSE(counts.settledByBound.empty()) << what;
            EXPECT_GT(counts.settledByBound[0], 0) << what << ": the root's bound settled nothing";
        }
        DensityEstPruneTree(fast, data.data(), n, penalty, 0);
        DensityEstPruneTree(slow, data.data(), n, penalty, 0);
        expectSamePruning(fast, slow, what);
        freeTree(fast);
        freeTree(slow);
    }
}
#endif

// The level's name becomes the suffix of each test name. GoogleTest requires these suffixes to be
// unique and made of letters, digits and underscores, so the names given by kernelLevelName have
// to meet that.
INSTANTIATE_TEST_SUITE_P(EveryKernelLevel, FastFits, ::testing::ValuesIn(runnableKernelLevels()),
                         [](const ::testing::TestParamInfo<KernelLevel> &info) {
                             return std::string(kernelLevelName(info.param));
                         });

}  // namespace
}  // namespace pwpoly
