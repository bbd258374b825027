// The choice of the orders to fit exactly (selectCandidateOrders, a lower hull
// over the penalties) against brute force: for tables of per-order likelihood
// brackets, every penalty of a dense set and every penalty where two orders'
// costs meet is tried under the pruning's own cost (orderCost, with its
// rounding), and an order that is ever the cheapest must be marked. Before
// that, the lower envelope of cost lines the selection is built on, on its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bounds/cost_envelope.h"
#include "bounds/fit_coverage.h"
#include "bounds/fit_screening.h"
#include "common/constants.h"
#include "tree/interval_tree.h"
#include "tree/pruning.h"

namespace pwpoly {
namespace {

const double inf = std::numeric_limits<double>::infinity();
const double nan = std::numeric_limits<double>::quiet_NaN();

// Equal as doubles, NaN equal to NaN.
bool sameValue(double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

std::string linesText(const std::vector<CostLine> &lines) {
    std::ostringstream s;
    s.precision(17);
    for (const CostLine &l : lines) s << " (" << l.slope << ", " << l.intercept << ")";
    return s.str();
}

// An envelope from lines given with strictly falling slopes (the selection's
// j (1 + 4u), j = K .. 1), and the pieces it keeps: the lines in order, with
// where each starts being the lowest.
struct EnvelopeCase {
    std::string why;
    std::vector<CostLine> lines;
    double qStart;
    std::vector<CostLine> pieces;
    std::vector<double> startsAt;
    size_t first;
};

TEST(CostEnvelope, KeepsTheLinesThatAreLowestOverAnIntervalFromWhereEachMeetsTheOneBefore) {
    const std::vector<EnvelopeCase> cases = {
        {"one line is the whole envelope", {{2, 5}}, 0.0, {{2, 5}}, {-inf}, 0},
        {"three lines each lowest somewhere: each starts where it meets the one before",
         {{3, 0}, {2, 1}, {1, 3}},
         0.0,
         {{3, 0}, {2, 1}, {1, 3}},
         {-inf, 1, 2},
         0},
        {"a middle line above where its neighbours meet is dropped",
         {{3, 0}, {2, 2}, {1, 3}},
         0.0,
         {{3, 0}, {1, 3}},
         {-inf, 1.5},
         0},
        {"three lines through one point: the middle one, lowest only there, is dropped",
         {{3, 0}, {2, 1}, {1, 2}},
         0.0,
         {{3, 0}, {1, 2}},
         {-inf, 1},
         0},
        {"a low flat line replaces every piece it undercuts, back to the first",
         {{3, 0}, {2, 1}, {1, 3}, {0, 2}},
         0.0,
         {{3, 0}, {0, 2}},
         {-inf, 2.0 / 3.0},
         0},
        {"from q = 0 on, the pieces that end at or before 0 are skipped",
         {{3, 2}, {2, 1}, {1, 3}},
         0.0,
         {{3, 2}, {2, 1}, {1, 3}},
         {-inf, -1, 2},
         1},
        {"over every q none is skipped",
         {{3, 2}, {2, 1}, {1, 3}},
         -inf,
         {{3, 2}, {2, 1}, {1, 3}},
         {-inf, -1, 2},
         0},
        {"a piece starting exactly at 0 is the first from q = 0 on",
         {{2, 1}, {1, 1}},
         0.0,
         {{2, 1}, {1, 1}},
         {-inf, 0},
         1},
        {"parallel lines, the later lower: it replaces the earlier (they meet at -inf)",
         {{2, 5}, {2, 3}},
         0.0,
         {{2, 3}},
         {-inf},
         0},
        {"parallel lines, the later higher: kept as a piece that starts at +inf",
         {{2, 3}, {2, 5}},
         0.0,
         {{2, 3}, {2, 5}},
         {-inf, inf},
         0},
        {"the same line twice: they meet at 0 / 0, and the second stays, starting at NaN",
         {{2, 3}, {2, 3}},
         0.0,
         {{2, 3}, {2, 3}},
         {-inf, nan},
         0},
        {"an overflowed (+inf) intercept first: the next line meets it at -inf and replaces it",
         {{2, inf}, {1, 3}},
         0.0,
         {{1, 3}},
         {-inf},
         0},
        {"a +inf intercept after a finite one: it starts at +inf, and the next line replaces it",
         {{2, 3}, {1, inf}, {0.5, 4}},
         0.0,
         {{2, 3}, {0.5, 4}},
         {-inf, 1 / 1.5},
         0},
        {"two +inf intercepts meet at NaN: both stay",
         {{2, inf}, {1, inf}},
         0.0,
         {{2, inf}, {1, inf}},
         {-inf, nan},
         0},
        {"no lines: no pieces", {}, 0.0, {}, {}, 0},
    };
    for (const EnvelopeCase &c : cases) {
        const CostEnvelope e = lowerCostEnvelope(c.lines, c.qStart);
        const std::string what = c.why + ":" + linesText(c.lines);
        ASSERT_EQ(e.pieces.size(), c.pieces.size()) << what << " gives" << linesText(e.pieces);
        ASSERT_EQ(e.startsAt.size(), c.pieces.size()) << what;
        for (size_t i = 0; i < c.pieces.size(); ++i) {
            EXPECT_TRUE(sameValue(e.pieces[i].slope, c.pieces[i].slope) &&
                        sameValue(e.pieces[i].intercept, c.pieces[i].intercept))
                << what << ": piece " << i << " is" << linesText({e.pieces[i]});
            EXPECT_TRUE(sameValue(e.startsAt[i], c.startsAt[i]))
                << what << ": piece " << i << " starts at " << e.startsAt[i] << ", not "
                << c.startsAt[i];
        }
        EXPECT_EQ(e.first, c.first) << what;
        EXPECT_TRUE(sameValue(e.qStart, c.qStart)) << what;
    }
}

// Whether a lower cost line reaches the envelope (lies at or below it) at
// some q from qStart on, and at some q <= 0.
struct ReachCase {
    std::string why;
    std::vector<CostLine> envelope;
    double qStart;
    CostLine line;
    bool reaches, reachesAtOrBelowZero;
};

TEST(CostEnvelope, ALineReachesItWhereItLiesAtOrBelowItForSomeQInTheRange) {
    // E(q) = 3q up to 1, 1 + 2q up to 2, 3 + q on.
    const std::vector<CostLine> rising = {{3, 0}, {2, 1}, {1, 3}};
    // E(q) = 2 + 3q up to -1, 1 + 2q up to 2, 3 + q on: E(0) = 1, on the middle piece.
    const std::vector<CostLine> shifted = {{3, 2}, {2, 1}, {1, 3}};
    // 3 + 2q everywhere; the overflowed line is a piece from +inf on.
    const std::vector<CostLine> overflowed = {{2, 3}, {1, inf}};
    const std::vector<ReachCase> cases = {
        {"steeper than every piece, equal at 0: from 0 on the tie at 0 counts; below 0 it "
         "lies lower",
         rising,
         0.0,
         {4, 0},
         true,
         true},
        {"steeper than every piece and above at 0: the gap only grows from 0 on",
         rising,
         0.0,
         {4, 0.5},
         false,
         true},
        {"steeper than every piece, over every q: it lies lower far enough left",
         rising,
         -inf,
         {4, 0.5},
         true,
         true},
        {"flatter than every piece: the envelope rises above it; below 0 it stays above",
         rising,
         0.0,
         {0.5, 100},
         true,
         false},
        {"between two slopes, touching the envelope at its break q = 2",
         rising,
         0.0,
         {1.5, 2},
         true,
         false},
        {"between two slopes, above the break q = 2", rising, 0.0, {1.5, 2.5}, false, false},
        {"the slope of a piece and on it: ties count", rising, 0.0, {2, 1}, true, false},
        {"the slope of a piece and just above it", rising, 0.0, {2, 1.25}, false, false},
        {"the slope of the steepest piece, below it: lower as q goes to -inf",
         rising,
         -inf,
         {3, -0.5},
         true,
         true},
        {"the steepest piece itself, over every q: a tie all along it",
         rising,
         -inf,
         {3, 0},
         true,
         true},
        {"the slope of the steepest piece, above it: never reaches",
         rising,
         -inf,
         {3, 0.5},
         false,
         false},
        {"steeper, from 0 on: the envelope at 0 is the middle piece's 1, not the first's 2",
         shifted,
         0.0,
         {4, 1.5},
         false,
         true},
        {"steeper, from 0 on, equal to the envelope at 0", shifted, 0.0, {4, 1}, true, true},
        {"below 0, touching at the break q = -1", shifted, 0.0, {2.5, 1.5}, false, true},
        {"below 0, above the break q = -1", shifted, 0.0, {2.5, 2}, false, false},
        {"flatter, below 0: the best point is q = 0, where it ties",
         shifted,
         0.0,
         {0.5, 1},
         true,
         true},
        {"flatter, below 0: above at q = 0", shifted, 0.0, {0.5, 1.25}, true, false},
        {"a piece starting at +inf: a flatter line passes the finite piece",
         overflowed,
         0.0,
         {1.5, 100},
         true,
         false},
        {"a piece starting at +inf: a steeper line above at 0 never reaches",
         overflowed,
         0.0,
         {3, 4},
         false,
         true},
        {"no upper line: every line reaches", {}, 0.0, {1, 1e300}, true, true},
    };
    for (const ReachCase &c : cases) {
        const CostEnvelope e = lowerCostEnvelope(c.envelope, c.qStart);
        const std::string what = c.why + ": line" + linesText({c.line}) + " against" +
                                 linesText(c.envelope) + " from q = " + std::to_string(c.qStart);
        EXPECT_EQ(reachesEnvelope(e, c.line), c.reaches) << what;
        EXPECT_EQ(reachesEnvelopeAtOrBelowZero(e, c.line), c.reachesAtOrBelowZero) << what;
    }
}

// Brackets of orders 1 .. K: low[k - 1] <= the likelihood <= high[k - 1].
struct Table {
    std::string why;
    std::vector<double> low, high;
};

Table exact(const std::string &why, const std::vector<double> &likelihoods) {
    return {why, likelihoods, likelihoods};
}

int orderCount(const Table &t) { return static_cast<int>(t.low.size()); }

std::vector<LikelihoodBounds> boundsOf(const Table &t) {
    std::vector<LikelihoodBounds> bounds(1, LikelihoodBounds{nan, nan, nan, false});  // [0] unused
    for (int k = 1; k <= orderCount(t); ++k)
        bounds.push_back({t.low[k - 1], t.high[k - 1], t.low[k - 1], false});
    return bounds;
}

// A dense grid, far values, +inf and NaN, and each penalty at which two
// orders' cost lines meet (from either end of their brackets) with a few
// neighbouring doubles, since rounding moves a tie by an ulp or so. Only the
// penalties the coverage serves, and none at which (k * 0.5) * penalty can overflow
// (those need every order fitted and are not the selection's business).
std::vector<double> penaltiesToTry(const Table &t, FitCoverage coverage) {
    const int K = orderCount(t);
    const double ln2 = std::log(2.0);
    std::vector<double> tried = {0.0, inf, nan};
    for (int i = -1024; i <= 1024; ++i) tried.push_back(i / 16.0);
    for (int e = -6; e <= 300; e += 3) {
        tried.push_back(std::pow(10.0, e));
        tried.push_back(-std::pow(10.0, e));
    }
    for (int i = 1; i <= K; ++i) {
        for (int j = i + 1; j <= K; ++j) {
            for (double vi : {t.low[i - 1], t.high[i - 1]}) {
                for (double vj : {t.low[j - 1], t.high[j - 1]}) {
                    if (!std::isfinite(vi) || !std::isfinite(vj)) continue;
                    const double meet = 2 * ((ln2 * (i + 2) + vi) - (ln2 * (j + 2) + vj)) / (j - i);
                    double below = meet, above = meet;
                    tried.push_back(meet);
                    for (int step = 0; step < 4; ++step) {
                        below = std::nextafter(below, -inf);
                        above = std::nextafter(above, inf);
                        tried.push_back(below);
                        tried.push_back(above);
                    }
                }
            }
        }
    }
    std::vector<double> kept;
    for (double p : tried) {
        if (coverage == FitCoverage::NonNegativePenalties && p < 0) continue;
        if (std::isfinite(p) && std::fabs(p) * 0.5 * K >= 1e307) continue;
        kept.push_back(p);
    }
    return kept;
}

// What the brute force finds for one order.
struct OrderVerdict {
    bool everCheapest = false;
    // Over the penalties where it is not the cheapest: the smallest relative
    // amount by which it costs more than the cheapest of the others (0, no
    // claim, where that one costs -inf: it gives the hull no line).
    double closestGap = inf;
};

// Order k is the cheapest at penalty p when, at its lowest likelihood, it
// costs no more than every other order at its highest (ties included), and
// the pruning could take that cost: not NaN and below realmax.
std::vector<OrderVerdict> bruteForce(const Table &t, FitCoverage coverage) {
    const int K = orderCount(t);
    std::vector<OrderVerdict> verdict(K + 1);
    std::vector<double> lowCost(K + 1), highCost(K + 1);
    for (double p : penaltiesToTry(t, coverage)) {
        for (int k = 1; k <= K; ++k) {
            lowCost[k] = orderCost(k, p, t.low[k - 1]);
            highCost[k] = orderCost(k, p, t.high[k - 1]);
        }
        for (int k = 1; k <= K; ++k) {
            double rival = inf;  // a NaN cost is never taken, so it bounds nothing
            for (int j = 1; j <= K; ++j)
                if (j != k && !std::isnan(highCost[j])) rival = std::min(rival, highCost[j]);
            const double own = lowCost[k];
            if (std::isnan(own) || !(own < realmax)) continue;
            if (own <= rival) {
                verdict[k].everCheapest = true;
            } else if (rival == -inf) {
                verdict[k].closestGap = 0;
            } else if (std::isfinite(own)) {
                const double gap = (own - rival) / (1 + std::max(std::fabs(own), std::fabs(rival)));
                verdict[k].closestGap = std::min(verdict[k].closestGap, gap);
            }
        }
    }
    return verdict;
}

std::string coverageName(FitCoverage coverage) {
    return coverage == FitCoverage::NonNegativePenalties ? "penalties >= 0" : "every penalty";
}

std::string describe(const Table &t) {
    std::ostringstream s;
    s.precision(17);
    s << t.why << " {";
    for (int k = 1; k <= orderCount(t); ++k)
        s << (k > 1 ? ", " : "") << "[" << t.low[k - 1] << ", " << t.high[k - 1] << "]";
    s << "}";
    return s.str();
}

// The selection must mark every order that is ever the cheapest, and order 1.
// It may also mark an order that comes within rounding of the cheapest (its
// envelope is widened by a few units of roundoff), but none that always costs
// clearly more: such an order is fitted for nothing. An order whose lowest
// likelihood is +inf costs +inf at every penalty and never wins; marking it
// is harmless, so it is held to nothing.
void expectSelectionMatchesBruteForce(const Table &t, FitCoverage coverage) {
    const std::vector<char> candidate = selectCandidateOrders(boundsOf(t), coverage);
    const int K = orderCount(t);
    ASSERT_EQ(static_cast<int>(candidate.size()), K + 1) << describe(t);
    EXPECT_TRUE(candidate[1]) << describe(t) << ", " << coverageName(coverage)
                              << ": order 1 is always marked";
    const std::vector<OrderVerdict> verdict = bruteForce(t, coverage);
    for (int k = 1; k <= K; ++k) {
        if (verdict[k].everCheapest) {
            EXPECT_TRUE(candidate[k]) << describe(t) << ", " << coverageName(coverage) << ": order "
                                      << k << " is the cheapest at some penalty but not marked";
        } else if (k >= 2 && verdict[k].closestGap > 1e-9 && t.low[k - 1] != inf) {
            EXPECT_FALSE(candidate[k])
                << describe(t) << ", " << coverageName(coverage) << ": order " << k
                << " always costs at least " << verdict[k].closestGap
                << " (relative) more than another, yet is marked";
        }
    }
}

// ln 2 * (k + 2) + L = 3 exactly at penalty 0: 3 - ln 2 * (k + 2) is exact for
// k = 1 .. 4 (its two terms lie within a factor 2 of each other), and adding
// ln 2 * (k + 2) back gives 3 again.
double tiedAtZeroPenalty(int k) { return 3.0 - std::log(2.0) * (k + 2); }

const std::vector<Table> &tables() {
    static const std::vector<Table> all = {
        exact("one order", {5.0}),
        exact("one order with a NaN likelihood", {nan}),
        exact("falling by more than ln 2 per order, then flat", {10, 8, 6.5, 6.4, 6.35, 6.34}),
        exact("rising: for penalties >= 0 only order 1 wins", {1, 2, 3, 4}),
        exact("falling evenly: every order on the hull", {40, 36, 32.5, 29.5, 27, 25, 23.5, 22.5}),
        exact("a dip at order 4 that beats orders 2 and 3", {10, 9.9, 9.8, 5, 4.9, 7}),
        exact("orders 1 to 4 cost exactly 3 at penalty 0, order 5 is dearer",
              {tiedAtZeroPenalty(1), tiedAtZeroPenalty(2), tiedAtZeroPenalty(3),
               tiedAtZeroPenalty(4), tiedAtZeroPenalty(5) + 1}),
        exact("three orders with the same likelihood", {10, 6, 6, 6, 2}),
        exact("a NaN likelihood between usable ones", {10, nan, 4, 3.9}),
        exact("+inf likelihoods", {10, inf, 4, inf}),
        exact("a -inf likelihood, the cheapest at every penalty", {10, 7, -inf, 5}),
        exact("order 1 NaN", {nan, 8, 7.9, 3}),
        exact("every likelihood NaN", {nan, nan, nan}),
        exact("large likelihoods", {1e6, 999990, 999989.5, 999980, 999979.9}),
        exact("negative likelihoods", {-50, -80, -81, -100, -100.5}),
        {"brackets: a low end that could beat the others", {10, 6, 5, 9}, {10, 8, 7, 9.5}},
        {"brackets without an upper end", {10, 7, 6}, {10, inf, inf}},
        {"a bracket without a lower end", {10, -inf, 6, 5.5}, {10, 8, 7, 5.5}},
        {"brackets around equal likelihoods", {12, 9, 9, 9, 8}, {12, 9.5, 9.5, 9.5, 8.5}},
    };
    return all;
}

TEST(CandidateOrders, EveryOrderThatIsEverCheapestIsMarkedAndNoneThatIsAlwaysClearlyDearer) {
    for (const Table &t : tables())
        for (FitCoverage coverage : {FitCoverage::NonNegativePenalties, FitCoverage::AllPenalties})
            expectSelectionMatchesBruteForce(t, coverage);
}

TEST(CandidateOrders, RandomTablesAgreeWithTheBruteForce) {
    std::mt19937_64 rng(31);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::uniform_int_distribution<int> orders(1, 12);
    for (int trial = 0; trial < 200; ++trial) {
        const int K = orders(rng);
        // Likelihoods that mostly fall with the order, with gains that shrink,
        // sometimes rise, are sometimes NaN, and are sometimes rounded to
        // eighths so that equal values and exact ties occur.
        const bool rounded = unit(rng) < 0.3, bracketed = unit(rng) < 0.5;
        Table t{"random table " + std::to_string(trial), {}, {}};
        double likelihood = 50 + 100 * unit(rng);
        for (int k = 1; k <= K; ++k) {
            if (k > 1) likelihood -= (unit(rng) < 0.15 ? -2.0 : 8.0 / k) * unit(rng);
            double value = rounded ? std::round(likelihood * 8) / 8 : likelihood;
            if (k > 1 && unit(rng) < 0.05) value = nan;
            const double width = bracketed && k > 1 ? 2 * unit(rng) : 0.0;
            const double low = value - width * unit(rng);
            t.low.push_back(low);
            t.high.push_back(width > 0 ? low + width : low);
        }
        for (FitCoverage coverage : {FitCoverage::NonNegativePenalties, FitCoverage::AllPenalties})
            expectSelectionMatchesBruteForce(t, coverage);
    }
}

// The pruning itself on a leaf with the table's likelihoods: the order it
// takes is one the brute force finds cheapest (order 1 when none is), and the
// selection has marked it.
TEST(CandidateOrders, TheOrderThePruningTakesIsMarkedAtEveryPenalty) {
    for (const Table &t : tables()) {
        if (t.low != t.high) continue;  // brackets: no one likelihood to prune with
        const int K = orderCount(t);
        for (FitCoverage coverage :
             {FitCoverage::NonNegativePenalties, FitCoverage::AllPenalties}) {
            const std::vector<char> candidate = selectCandidateOrders(boundsOf(t), coverage);
            std::vector<double> likelihoods = t.low;
            IntervalNode leaf{};
            leaf.maxPolyOrder = K;
            leaf.likelihoods = likelihoods.data();
            for (double p : penaltiesToTry(t, coverage)) {
                DensityEstPruneTree(&leaf, nullptr, 0, p, 0);
                const int taken = leaf.optPolyOrder;
                ASSERT_GE(taken, 1) << describe(t) << ", penalty " << p;
                ASSERT_LE(taken, K) << describe(t) << ", penalty " << p;
                EXPECT_TRUE(candidate[taken])
                    << describe(t) << ", " << coverageName(coverage) << ": the pruning takes order "
                    << taken << " at penalty " << p << ", which is not marked";
                // The pruning's order costs no more than any other it could take;
                // with none to take it keeps order 1.
                const double cost = orderCost(taken, p, likelihoods[taken - 1]);
                bool anyTakeable = false;
                for (int k = 1; k <= K; ++k) {
                    const double other = orderCost(k, p, likelihoods[k - 1]);
                    if (!(other < realmax)) continue;
                    anyTakeable = true;
                    EXPECT_LE(cost, other) << describe(t) << ", penalty " << p << ": order "
                                           << taken << " taken over order " << k;
                }
                if (!anyTakeable) {
                    EXPECT_EQ(taken, 1) << describe(t) << ", penalty " << p;
                }
            }
        }
    }
}

}  // namespace
}  // namespace pwpoly
