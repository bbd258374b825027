// Each step of the screening bounds (src/estimator/bounds/screening_bounds.md) on its
// own: the computed quantity against a reference in wider arithmetic, on a
// table of probes, and the candidate selection on hand-made bounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "bounds/block_bound.h"
#include "bounds/bound_constants.h"
#include "bounds/fit_screening.h"
#include "bounds/order_exclusion.h"
#include "bounds/screening_bounds.h"
#include "common/constants.h"
#include "common/tuning.h"
#include "kernels/kernel_level.h"
#include "samples.h"
#include "series/chebyshev.h"
#include "series/fit_kernels.h"
#include "series/node_points.h"
#include "straightforward_fits.h"
#include "tree/interval_tree.h"
#include "tree/pruning.h"

namespace pwpoly {
namespace {

using Wide = long double;
// It serves two roles below: a penalty that makes costs infinite, and a target cost that no finite
// lower cost can exceed, so that no order counts as settled by it.
const double inf = std::numeric_limits<double>::infinity();
const double nan = std::numeric_limits<double>::quiet_NaN();

// The references need 64 significant bits (x86 extended precision) to sit
// far below the bounds they check.
bool wideIsWider() { return std::numeric_limits<Wide>::digits >= 64; }

// Runs T_(i+1) = 2 x T_i - T_(i-1) in the wider type from a position that converts from double
// exactly. The early return handles m = 0, and for m = 1 the loop does not run and x comes back.
// For x = 0.5, m = 3, cur goes 0.5, -0.5, -1, which is cos(3 * 60 degrees).
Wide wideChebyshev(Wide x, int m) {
    Wide prev = 1, cur = x;
    if (m == 0) return 1;
    for (int i = 1; i < m; ++i) {
        const Wide next = 2 * x * cur - prev;
        prev = cur;
        cur = next;
    }
    return cur;
}

// k counts terms, so the highest degree is k - 1 and c must hold at least k entries. The
// recurrence restarts for each term, so the work grows like k^2, which is bearable for the 600
// terms asked of it here.
Wide wideSeries(const std::vector<double> &c, int k, Wide x) {
    Wide sum = 0;
    for (int m = 0; m < k; ++m) sum += c[m] * wideChebyshev(x, m);
    return sum;
}

// A node over [0, 1] holding a sample of n, every order up to K fitted by the
// straightforward form (no children), with its positions and weights.
struct FittedNode {
    std::vector<double> data;
    IntervalNode *node;
    NodePoints points;
    // The order matters: the sample must be in place before its pointer goes to the tree, the node
    // must be built before it is fitted, and the positions are prepared from that node. A fixed
    // seed gives the same sample on each run of the same library.
    FittedNode(std::vector<double> (*make)(int, std::mt19937_64 &), int n, int K, unsigned seed) {
        std::mt19937_64 rng(seed);
        data = make(n, rng);
        node = new IntervalNode();
        addNode(0.0, 1.0, n, 0, std::numeric_limits<double>::infinity(), data.data(), node);
        // The tests take these results as the reference. Order k sits at index k - 1 in both
        // likelihoods and coeffs, because orders count from 1.
        oracle::fitPolysOnTree(node, K, data.data());
        points = prepareNodePoints(node, data.data(), KernelLevel::Baseline);
    }
    // The destructor frees the node through a raw pointer, so a copied object would free the same
    // tree twice. Neither copying nor assigning is allowed for that reason.
    FittedNode(const FittedNode &) = delete;
    FittedNode &operator=(const FittedNode &) = delete;
    ~FittedNode() { freeTree(node); }
};

// Largest 1 / sqrt(1 - x^2) over the points, as the screening bounds U_m.
double weightBound(double x) {
    // Since U_m(cos t) = sin((m + 1) t) / sin t, its size is at most 1 / sqrt(1 - x^2) for every
    // m. The factor 1 + 1e-6 keeps the rounded result above the true value. At x = 0.999999 this
    // gives about 707; at either end the quotient has no finite value, so infinity says that this
    // limit does not help there.
    return std::fabs(x) < 1 ? 1 / std::sqrt(1 - x * x) * (1 + 1e-6) : inf;
}

// The text is printed when a check fails, so a failing position can be told from its neighbours
// without looking it up in the table.
struct PointProbe {
    double x;
    const char *why;
};
const PointProbe pointProbes[] = {
    {-1.0, "the left end, where U_m grows like m"},
    {-0.999, "the grid's last point before the end"},
    {-0.5, "inside"},
    {0.0, "the middle, where odd T_m vanish"},
    {1e-3, "next to the middle"},
    {0.7071067811865476, "near a zero of T_4"},
    {0.999999, "next to the right end"},
    {1.0, "the right end"},
};

// The recurrence is run in double exactly as a caller would run it, and its drift from the same
// recurrence in the wider type is compared with the step's bound at a few degrees.
TEST(ScreeningBounds, ChebyshevValuesFromTheRecurrenceStayWithinStepOne) {
    if (!wideIsWider()) GTEST_SKIP() << "no wider long double on this build";
    ASSERT_GT(sizeof pointProbes, 0u);
    for (const PointProbe &p : pointProbes) {
        double prev = 1, cur = p.x;
        for (int m = 2; m <= 5000; ++m) {
            // Doubling by addition is exact, so the rounding in each step comes from the product
            // and the subtraction. These errors carry into later steps, which is why the allowed
            // error depends on m.
            const double next = (p.x + p.x) * cur - prev;
            prev = cur;
            cur = next;
            // After the shift above, cur holds T_m. Five degrees are enough to see the growth, and
            // they keep the cost low, since the reference starts again from degree 0 at each of
            // them.
            if (m == 2 || m == 10 || m == 100 || m == 1000 || m == 5000) {
                // The wide operand turns the subtraction into wide arithmetic, so the difference
                // is not rounded back to double before it is compared.
                const Wide err = std::fabs(cur - wideChebyshev(p.x, m));
                EXPECT_LE(err, chebyshevRecurrenceError(m))
                    << "x = " << p.x << " (" << p.why << "), m = " << m;
            }
        }
    }
}

TEST(ScreeningBounds,
     WeightedRecurrenceErrorsBoundTheObservationsSummedErrorsAndNeverExceedStepOne) {
    // Step 1b: sum_j w_j |computed T_m(x_j) - T_m(x_j)| against T_m = cos(m acos x)
    // in the wider type, for point sets inside, at the ends and clustered there.
    if (!wideIsWider()) GTEST_SKIP() << "no wider long double on this build";
    struct Case {
        std::vector<double> x;
        const char *why;
    };
    std::mt19937_64 rng(17);
    std::uniform_real_distribution<double> inside(-1.0, 1.0);
    std::vector<double> spread(400), nearEnds;
    for (double &v : spread) v = inside(rng);
    // These 104 positions are exact in double, because 1 - 2^-e needs no more than 52 bits for e
    // up to 52. At the closest ones 1 / sqrt(1 - x^2) is about 2^25.5, or 4.7e7, so even a small
    // error in T_m weighs heavily in the sum.
    for (int e = 1; e <= 52; ++e) {
        nearEnds.push_back(1 - std::ldexp(1.0, -e));
        nearEnds.push_back(-1 + std::ldexp(1.0, -e));
    }
    const Case cases[] = {
        {spread, "400 points spread over (-1, 1)"},
        {nearEnds, "points 2^-1 .. 2^-52 from either end, where W_j is huge"},
        {{0.0, 1e-3, -0.5, 0.7071067811865476}, "a few interior points"},
        {{-1.0, 1.0, 0.25}, "both ends (weight 0) and one inside"},
    };
    const int orders[] = {2, 3, 10, 100, 1000, 4000};
    // The bounds are indexed by degree from 0 to K - 1, so K must be one more than the largest
    // entry of orders.
    const int K = 4001;
    for (const Case &c : cases) {
        const int n = static_cast<int>(c.x.size());
        // The probes are positions already, not a node's observations.
        std::vector<double> w(n, 0.0);
        for (int j = 0; j < n; ++j) w[j] = positionWeight(c.x[j]);
        const std::vector<double> bound = weightedRecurrenceErrors(c.x.data(), w.data(), n, K);
        ASSERT_EQ(static_cast<int>(bound.size()), K);
        // Entries 0 and 1 stay zero: the recurrence starts from 1 and x, which carry no rounding
        // error.
        std::vector<Wide> sum(K, 0);
        double weightSum = 0;
        for (int j = 0; j < n; ++j) {
            weightSum += w[j];
            double prev = 1, cur = c.x[j];
            // Taking the reference from the angle rather than from a recurrence makes it
            // independent of the errors under test. It leaves an error that grows with m, because
            // the rounding of theta is multiplied by m.
            const Wide theta = std::acos(static_cast<Wide>(c.x[j]));
            for (int m = 2; m < K; ++m) {
                const double next = (c.x[j] + c.x[j]) * cur - prev;
                prev = cur;
                cur = next;
                sum[m] += w[j] * std::fabs(cur - std::cos(m * theta));
            }
        }
        for (int m : orders) {
            // The reference's own error: about m ulps of the wider type, per unit weight.
            const Wide slack = 1e-17L * m * weightSum;
            EXPECT_LE(sum[m] - slack, bound[m]) << c.why << ", m = " << m;
            // The second check guards against a bound that is valid but useless: charging the
            // errors position by position may not come out worse than the uniform bound times the
            // total weight. The factor 1 + 1e-12 covers the rounding of the two ways of summing.
            EXPECT_LE(bound[m], chebyshevRecurrenceError(m) * weightSum * (1 + 1e-12) + 1e-300)
                << c.why << ", m = " << m << ": never looser than the m^2 bound";
        }
    }
}

// Coefficient sequences: smooth decay, noise (the high orders of a real
// node), alternating signs, and one large coefficient among small ones.
struct CoefficientProbe {
    const char *why;
    std::vector<double> (*make)(int K);
};
const CoefficientProbe coefficientProbes[] = {
    {"geometric decay",
     [](int K) {
         std::vector<double> c(K);
         for (int m = 0; m < K; ++m) c[m] = std::pow(0.8, m);
         return c;
     }},
    {"noise of one size",
     [](int K) {
         // Seeding with the length makes each sequence reproducible, though the sequence for one K
         // is not a prefix of the sequence for a longer one.
         std::mt19937_64 rng(K);
         std::normal_distribution<double> z(0, 0.05);
         std::vector<double> c(K);
         for (double &v : c) v = z(rng);
         c[0] = 0.5;
         return c;
     }},
    {"alternating unit signs",
     [](int K) {
         std::vector<double> c(K);
         for (int m = 0; m < K; ++m) c[m] = m % 2 ? -1.0 : 1.0;
         return c;
     }},
    {"one large coefficient",
     [](int K) {
         std::vector<double> c(K, 1e-3);
         // K / 2 is a valid index for each length from 1 up; with K = 1 it is 0, so the large
         // value replaces the sole coefficient.
         c[K / 2] = 40;
         return c;
     }},
};

// Two ways to evaluate one series are compared with the wide sum and then with each other. The
// last comparison matters by itself, because code that mixes the two forms depends on how far
// apart they can be, not on the distance of either from the truth.
TEST(ScreeningBounds, ClenshawAndIncrementalSeriesStayWithinStepsFourAndFive) {
    if (!wideIsWider()) GTEST_SKIP() << "no wider long double on this build";
    for (const CoefficientProbe &probe : coefficientProbes) {
        for (int K : {2, 3, 17, 120, 600}) {
            const std::vector<double> c = probe.make(K);
            // The coefficients are taken as exact, so the growth sums see no coefficient error and
            // the bounds under test have to cover the rounding of the evaluation alone.
            const std::vector<double> noError(K, 0.0);
            for (const PointProbe &p : pointProbes) {
                const GrowthSums g = growthSums(c.data(), noError.data(), K, weightBound(p.x));
                double clenshaw;
                clenshawAtPositions(KernelLevel::Baseline, &p.x, 1, c.data(), K, &clenshaw);
                // The screening's incremental series, as its scalar tail forms it.
                double partial = 0, tPrev = p.x, tCur = 1;
                for (int k = 1; k <= K; ++k) {
                    // The term is added before the recurrence moves on, so after step k the sum
                    // holds degrees 0 to k - 1, that is, order k.
                    partial = partial + c[k - 1] * tCur;
                    const double next = (p.x + p.x) * tCur - tPrev;
                    tPrev = tCur;
                    tCur = next;
                }
                const Wide exact = wideSeries(c, K, p.x);
                const std::string where = std::string(probe.why) + ", K = " + std::to_string(K) +
                                          ", x = " + std::to_string(p.x) + " (" + p.why + ")";
                EXPECT_LE(std::fabs(clenshaw - exact), clenshawError(g, K, 1.0, 0.0)) << where;
                EXPECT_LE(std::fabs(partial - exact), incrementalSeriesError(g, K)) << where;
                // No wide reference enters here: both values are doubles, as they are where one
                // form stands in for the other.
                EXPECT_LE(std::fabs(partial - clenshaw), seriesError(g, K)) << where;
            }
        }
    }
}

// Half the integral of T_j over [-1, 1] is -1 / ((j + 1)(j - 1)) for even j and 0 for odd j, so
// the loop visits even degrees alone. For the coefficients 1, -1, 1 the result is 1 - 1/3 = 2/3.
// With K = 1 the loop does not run and the result is c[0] itself.
TEST(ScreeningBounds, HalfIntegralStaysWithinStepEight) {
    if (!wideIsWider()) GTEST_SKIP() << "no wider long double on this build";
    for (const CoefficientProbe &probe : coefficientProbes) {
        for (int K : {1, 3, 4, 41, 900}) {
            const std::vector<double> c = probe.make(K);
            // As the exact fit sums it: each term divided by j + 1, then by j - 1.
            double h = c[0], size = std::fabs(c[0]);
            Wide exact = c[0];
            for (int j = 2; j <= K - 1; j += 2) {
                h = h - c[j] / (j + 1) / (j - 1);
                size += std::fabs(c[j]) / ((j + 1.0) * (j - 1.0));
                // One operand of the product is widened before the multiplication, so the
                // reference divides once by the exact product, while the tested form rounds after
                // each of its two divisions.
                exact -= static_cast<Wide>(c[j]) / ((j + 1) * static_cast<Wide>(j - 1));
            }
            EXPECT_LE(std::fabs(h - exact), halfIntegralError(K, size))
                << probe.why << ", K = " << K;
        }
    }
}

TEST(ScreeningBounds, OrderCostIsMonotoneInTheLikelihoodToTheBit) {
    // Step 14 rests on it: a likelihood between two bounds costs between their costs.
    const double penalties[] = {0.0, 1e-300, 0.3, 5.756462732485114, 1e6, 1e300, inf};
    const double likelihoods[] = {-1e300, -5e4, -1.0, -1e-300, 0.0, 1e-12, 3.5, 12345.678, 1e300};
    for (double p : penalties) {
        for (int k : {1, 2, 7, 300, 100000}) {
            for (double L : likelihoods) {
                // The step to the next double is the hardest case, since rounding could turn the
                // two costs around. The second point lies about 1e-9 away, but for a negative L it
                // can fall below L: from -50000 it goes to about -50000.00005. The min and max
                // below put the pair in order.
                const double up = std::nextafter(L, inf), far = L * (1 + 1e-9) + 1e-9;
                EXPECT_LE(orderCost(k, p, L), orderCost(k, p, up))
                    << "k " << k << ", penalty " << p << ", L " << L;
                EXPECT_LE(orderCost(k, p, std::min(L, far)), orderCost(k, p, std::max(L, far)));
            }
        }
    }
}

// An order may be dropped when its cost at the lower likelihood bound exceeds the smallest cost at
// any order's upper bound. In the first case order 5 starts at 90, far above order 2's upper 81.
// Order 1 is expected in each list, even with an exact likelihood of 100 against that same 81.
TEST(ScreeningBounds, PointQueryKeepsEveryOrderThatCouldCostLeast) {
    auto exact = [](double v) { return LikelihoodBounds{v, v, v, false}; };
    // The midpoint serves as the estimate between the bounds. For the range from -inf to inf it is
    // NaN, so these cases also show that the selection copes with an estimate that is no number.
    auto range = [](double lo, double hi) {
        return LikelihoodBounds{lo, hi, (lo + hi) / 2, false};
    };
    const double unbounded = -inf;
    struct Case {
        const char *why;
        double penalty;
        std::vector<LikelihoodBounds> bounds;  // entry 0 unused
        std::vector<int> expected;
    };
    // The hand-made thresholds count ln 2 plus half the penalty for one more order. With penalty
    // 1, order 3 ties with order 2's upper bound of 81 at 81 - 0.693 - 0.5 = 79.807, and the two
    // cases 1e-9 to either side must fall on different sides of the decision.
    const double ln2 = std::log(2.0);
    const std::vector<Case> cases = {
        {"an order whose lowest cost is above the best upper cost is dropped",
         1.0,
         {{}, exact(100), range(80, 81), range(79.5, 80.5), range(70, 90), range(90, 95)},
         {1, 2, 3, 4}},
        {"just above the best upper cost: dropped",
         1.0,
         {{}, exact(100), range(80, 81), range(81 - ln2 - 0.5 + 1e-9, 85)},
         {1, 2}},
        {"just below the best upper cost: kept",
         1.0,
         {{}, exact(100), range(80, 81), range(81 - ln2 - 0.5 - 1e-9, 85)},
         {1, 2, 3}},
        {"penalty 0: only the likelihoods and ln 2 per order count",
         0.0,
         {{}, exact(10), range(9, 9.2), range(9.2 - ln2 + 1e-9, 9.5)},
         {1, 2}},
        {"without any upper bound every order is kept",
         2.0,
         {{}, range(-inf, inf), range(5, inf), range(6, inf)},
         {1, 2, 3}},
        {"an unbounded order is kept", 1.0, {{}, exact(100), range(unbounded, inf)}, {1, 2}},
        {"an infinite penalty keeps only order 1 (every other cost is infinite)",
         inf,
         {{}, exact(100), range(50, 51), range(40, 41)},
         {1}},
        {"an infinite penalty keeps an unbounded order (its lower cost is NaN)",
         inf,
         {{}, exact(100), range(unbounded, inf)},
         {1, 2}},
        {"a lower cost at realmax is dropped even with no upper bound below it",
         1e300,
         {{}, exact(nan), range(0, inf)},
         {1}},
    };
    ASSERT_FALSE(cases.empty());
    for (const Case &c : cases) {
        const std::vector<char> got = selectCandidateOrdersAt(c.bounds, c.penalty);
        std::vector<int> orders;
        // The result is indexed by order, so entry 0 stands for no order and is passed over.
        for (size_t k = 1; k < got.size(); ++k)
            if (got[k]) orders.push_back(static_cast<int>(k));
        EXPECT_EQ(orders, c.expected) << c.why;
    }
}

TEST(ScreeningBounds, NegativePartBoundsStayAboveHowNegativeEveryOrdersRealSeriesIs) {
    // Step 15 (g'): -p_k(x_j) <= negative[j] for every k <= K, p_k built from
    // the exact real projections, here in the wider type by the cosine form.
    if (!wideIsWider()) GTEST_SKIP() << "no wider long double on this build";
    struct Case {
        std::vector<double> (*make)(int, std::mt19937_64 &);
        const char *why;
        int n, K;
        bool shuffled = false;
    };
    const Case cases[] = {
        {testing::smoothMixture, "smooth mixture, every order", 300, 300},
        {testing::tightCluster, "tight cluster", 200, 200},
        {testing::heavyTies, "seven heavily tied values", 240, 240},
        {testing::dyadicPoints, "observations at the ends (weight 0)", 160, 160},
        {testing::uniformSample, "uniform, fewer orders than observations", 400, 40},
        {testing::smoothMixture, "smooth mixture out of order (the sorting path)", 300, 300, true},
    };
    // Collected over all cases, because a single sample may well stay far from its bounds; at
    // least one has to come near.
    double closestOfAll = 0;
    for (const Case &c : cases) {
        std::mt19937_64 rng(29 + c.n);
        std::vector<double> data = c.make(c.n, rng);
        // Positions and weights are computed after the shuffle, so each weight still belongs to
        // its own position.
        if (c.shuffled) std::shuffle(data.begin(), data.end(), rng);
        std::vector<double> x(c.n), w(c.n, 0.0);
        for (int j = 0; j < c.n; ++j) {
            x[j] = data[j] * 2 - 1;
            const double s = std::pow(x[j], 2);
            // The test is on the rounded square, so a position whose square rounds to 1 gets
            // weight 0 as well as the end itself. Without it the power of zero would be infinite
            // and would spoil each sum it enters.
            if (s != 1) w[j] = std::pow(1 - s, -0.5);
        }
        const std::vector<double> negative = negativePartBounds(x.data(), w.data(), c.n, c.K);
        ASSERT_EQ(static_cast<int>(negative.size()), c.n) << c.why;
        std::vector<Wide> theta(c.n), alpha(c.K, 0);
        for (int j = 0; j < c.n; ++j) theta[j] = std::acos(static_cast<Wide>(x[j]));
        // The usual factor 2 / (pi n) of a Chebyshev projection averaged over n observations;
        // degree 0 takes half of it, as its norm is twice that of the others.
        const Wide scale = 2 / (3.14159265358979323846264338327950288L * c.n);
        for (int m = 0; m < c.K; ++m) {
            for (int l = 0; l < c.n; ++l) alpha[m] += w[l] * std::cos(m * theta[l]);
            alpha[m] *= m == 0 ? scale / 2 : scale;
        }
        double closest = 0;  // the largest share of its bound a value reaches
        for (int j = 0; j < c.n; ++j) {
            Wide p = 0;
            // The series grows by one term per pass, so the partial sum after step k is the
            // order-k fit and one loop checks each order against the same bound.
            for (int k = 1; k <= c.K; ++k) {
                p += alpha[k - 1] * std::cos((k - 1) * theta[j]);
                EXPECT_LE(static_cast<double>(-p), negative[j] * (1 + 1e-12) + 1e-12)
                    << c.why << ", observation " << j << ", order " << k;
                // A zero bound is left out, since its share would be a division by zero.
                if (negative[j] > 0)
                    closest = std::max(closest, static_cast<double>(-p) / negative[j]);
            }
        }
        closestOfAll = std::max(closestOfAll, closest);
    }
    // Not vacuous: somewhere an order comes within a factor of 10 of the bound.
    EXPECT_GT(closestOfAll, 0.1);
}

TEST(ScreeningBounds, NegativePartBoundsAreTheSameForObservationsInAnyOrder) {
    // Ascending observations take the merge of the images' sorted runs, any
    // other order the sort: with no ties both give the same bound, bit for bit.
    const int n = 500, K = 500;
    std::mt19937_64 rng(31);
    const std::vector<double> data = testing::smoothMixture(n, rng);
    std::vector<int> permutation(n);
    for (int j = 0; j < n; ++j) permutation[j] = j;
    std::shuffle(permutation.begin(), permutation.end(), rng);
    std::vector<double> x(n), w(n), xShuffled(n), wShuffled(n);
    for (int j = 0; j < n; ++j) {
        x[j] = data[j] * 2 - 1;
        // There is no branch for the ends here, so this sample has to stay strictly inside (0, 1);
        // a square of exactly 1 would give an infinite weight.
        w[j] = std::pow(1 - std::pow(x[j], 2), -0.5);
    }
    for (int j = 0; j < n; ++j) {
        // Position and weight move by the same permutation, so entry j of the shuffled arrays is
        // observation permutation[j] of the sorted ones. The final comparison maps the results
        // back in the same way.
        xShuffled[j] = x[permutation[j]];
        wShuffled[j] = w[permutation[j]];
    }
    const std::vector<double> sorted = negativePartBounds(x.data(), w.data(), n, K);
    const std::vector<double> shuffled =
        negativePartBounds(xShuffled.data(), wShuffled.data(), n, K);
    ASSERT_EQ(static_cast<int>(sorted.size()), n);
    ASSERT_EQ(static_cast<int>(shuffled.size()), n);
    for (int j = 0; j < n; ++j)
        EXPECT_EQ(shuffled[j], sorted[permutation[j]]) << "observation " << j;  // finite, exact
}

TEST(ScreeningBounds, ConcavityBoundStaysBelowEveryOrdersExactLikelihoodAndExcludesTheHighOrders) {
    // Step 15 on single nodes: the bound against the straightforward form's
    // every-order likelihoods, with the coefficients and reference values the
    // fast path uses (low sums exact, the rest loose; the cheapest low order's
    // values, floored).
    struct Case {
        std::vector<double> (*make)(int, std::mt19937_64 &);
        const char *why;
        int n, K;
        bool mustExclude;  // the bound must settle most orders above the first 64
    };
    const Case cases[] = {
        {testing::smoothMixture, "smooth mixture", 4000, 220, true},
        {testing::uniformSample, "uniform", 1500, 200, true},
        {testing::degreeThirtyDensity, "degree-30 polynomial density (best order high)", 3000, 160,
         false},
        {testing::heavyTies, "seven heavily tied values", 1200, 160, false},
        {testing::hugeSpike, "one huge spike", 1000, 150, false},
        {testing::tightCluster, "tight cluster", 600, 120, false},
        {testing::dyadicPoints, "observations at the node's ends", 800, 140, false},
        {testing::poleAtZero, "a pole at 0", 3000, 200, false},
    };
    for (const Case &c : cases) {
        const FittedNode fitted(c.make, c.n, c.K, 41 + c.n);
        IntervalNode *node = fitted.node;
        // The loose sums differ between kernel levels; the bound holds at each.
        const NodePoints &points = fitted.points;
        const std::vector<double> &x = points.x, &w = points.w;
        const int padded = points.padded;
        for (KernelLevel level : runnableKernelLevels()) {
            const std::string at = std::string(c.why) + ", " + kernelLevelName(level) + " kernels";
            std::vector<double> a(c.K), aError(c.K, 0.0);
            // The return value says how many leading sums are exact. Their entries in aError keep
            // the initial zero, and the loop over the loose sums starts at that count.
            const int exactCount =
                projectionSumsExactBelow(level, x.data(), w.data(), padded, 18, c.K, a.data());
            // The total weight must be read before the scaling below. T_0 is 1, so a[0] is the
            // plain sum of the weights here, and two statements later it is a scaled and halved
            // coefficient.
            const double weightSum = a[0], scale = (2 / PI) / c.n;
            for (int m = 0; m < c.K; ++m) a[m] = a[m] * scale;
            a[0] = a[0] * 0.5;
            for (int m = exactCount; m < c.K; ++m)
                aError[m] = scaledCoefficientError(
                    scale, looseProjectionSumError(weightSum, padded, m), a[m]);
            // The reference: the cheapest of the first 64 orders at the default penalty.
            const double penalty = 0.5 * std::log(static_cast<double>(c.n));
            // The strict comparison keeps the lower order on a tie. The search reads likelihoods
            // up to index 63, so each case needs K of at least 64.
            int reference = 1;
            for (int k = 2; k <= 64; ++k)
                if (orderCost(k, penalty, node->likelihoods[k - 1]) <
                    orderCost(reference, penalty, node->likelihoods[reference - 1]))
                    reference = k;
            const double referenceCost =
                orderCost(reference, penalty, node->likelihoods[reference - 1]);
            std::vector<double> q(c.n);
            clenshawAtPositions(level, x.data(), c.n, node->coeffs[reference - 1], reference,
                                q.data());
            // A fitted polynomial can dip to zero or below, while the reference has to be positive
            // at each observation, hence the floor, which scales with the number of observations.
            for (double &v : q) v = std::max(v, bounds::referenceFloor * c.n);
            const NodeSample sample{x.data(), w.data(), c.n, padded, 0.0, 1.0};
            NodeProjections projections;
            // These structures take plain pointers into local vectors, so the vectors must neither
            // be resized nor go out of scope before the last call that uses them.
            projections.a = a.data();
            projections.aError = aError.data();
            projections.K = c.K;
            ReferenceFit referenceFit;
            referenceFit.q = q.data();
            // With the node's own target, and with one that no bound settles,
            // which calls for the negative part's charge too.
            const std::vector<double> lower = likelihoodLowerBounds(
                level, sample, projections, referenceFit, 2, {penalty, referenceCost});
            const std::vector<double> lowerWithNegativePart =
                likelihoodLowerBounds(level, sample, projections, referenceFit, 2, {penalty, inf});
            // The negative part kept from one call serves the next, to the bit.
            NegativePartMemo memo;
            AllOrdersContext keepingMemo;
            keepingMemo.negativePartMemo = &memo;
            for (int call = 0; call < 2; ++call) {
                const std::vector<double> again = likelihoodLowerBounds(
                    level, sample, projections, referenceFit, 2, {penalty, inf}, keepingMemo);
                EXPECT_TRUE(memo.made) << at;
                ASSERT_EQ(again.size(), lowerWithNegativePart.size());
                EXPECT_EQ(std::memcmp(again.data(), lowerWithNegativePart.data(),
                                      again.size() * sizeof(double)),
                          0)
                    << at << ", call " << call << " with the kept negative part";
            }
            // Any positive reference will do: the reference raised where the
            // negative part's charge falls, as the fit makes it for nodes the
            // other bounds leave high orders in.
            const std::vector<double> negative = negativePartBounds(x.data(), w.data(), c.n, c.K);
            ASSERT_EQ(negative.size(), static_cast<size_t>(c.n)) << at;
            // A copy is raised, not q itself, because referenceFit still points at q. Taking the
            // larger of the two values keeps the result at or above the floored reference.
            std::vector<double> raised(q);
            for (int j = 0; j < c.n; ++j)
                raised[j] = std::max(q[j], tuning::raisedReferenceFactor * c.n * negative[j]);
            ReferenceFit raisedFit;
            raisedFit.q = raised.data();
            const std::vector<double> lowerRaised =
                likelihoodLowerBounds(level, sample, projections, raisedFit, 2, {penalty, inf});
            int settled = 0;
            // The returned vectors are indexed by order, while the likelihoods start at index 0
            // for order 1. Order 1 is left out because the calls ask for bounds from order 2 on.
            for (int k = 2; k <= c.K; ++k) {
                EXPECT_LE(lower[k], node->likelihoods[k - 1]) << at << ", order " << k;
                EXPECT_LE(lowerWithNegativePart[k], node->likelihoods[k - 1])
                    << at << ", order " << k << ", with the negative part";
                EXPECT_LE(lowerRaised[k], node->likelihoods[k - 1])
                    << at << ", order " << k << ", against the raised reference";

                // The cost rises with the likelihood, so the cost at a lower bound is no more than
                // the order's real cost. If even that exceeds the reference's cost, the order
                // cannot be the cheapest. With K = 220 there are 156 orders above 64, and more
                // than 140 of them must be settled.
                if (k > 64 && orderCost(k, penalty, lower[k]) > referenceCost) ++settled;
            }
            if (c.mustExclude) {
                EXPECT_GT(settled, (c.K - 64) * 9 / 10) << at;
            }
        }
    }
}

TEST(ScreeningBounds, AngleBlocksPartitionTheObservationsAtTheAnglesEdges) {
    struct Case {
        std::vector<double> x;
        int blocks;
        const char *why;
    };
    std::mt19937_64 rng(5);
    std::vector<double> ascending(3000), descending;
    for (double &v : ascending) v = std::uniform_real_distribution<double>(-1, 1)(rng);
    std::sort(ascending.begin(), ascending.end());
    descending.assign(ascending.rbegin(), ascending.rend());
    // Already in ascending order, so this case also goes through the edge check further down.
    std::vector<double> ends(50, -1.0);
    ends.insert(ends.end(), 50, 1.0);
    const Case cases[] = {
        {{}, 8, "no observations"},
        {{0.25}, 8, "one observation"},
        {ascending, 1, "one block asked for"},
        {ascending, 40, "ascending positions"},
        {ascending, 4096, "more blocks than the observations fill"},
        {descending, 40, "descending positions: still a partition"},
        {ends, 16, "every observation at an end"},
    };
    const double pi = 3.141592653589793;
    for (const Case &c : cases) {
        const int n = static_cast<int>(c.x.size());
        // The result lists the first index of each block and then n, so b blocks take b + 1
        // entries. Without observations it is the single entry 0, which is both front and back,
        // and the loops below have nothing to visit.
        const std::vector<int> start = angleBlocks(c.x.data(), n, c.blocks);
        ASSERT_GE(start.size(), 1u) << c.why;
        EXPECT_EQ(start.front(), 0) << c.why;
        EXPECT_EQ(start.back(), n) << c.why;
        EXPECT_LE(static_cast<int>(start.size()) - 1, std::max(1, c.blocks)) << c.why;
        // Strictly rising starts mean that blocks without observations have been left out. That is
        // why 4096 requested blocks over 3000 observations must give fewer.
        for (size_t b = 1; b < start.size(); ++b)
            EXPECT_LT(start[b - 1], start[b]) << c.why << ": block " << b - 1 << " is empty";
        if (!std::is_sorted(c.x.begin(), c.x.end())) continue;
        // Ascending positions: every block lies between two neighbouring edges
        // -cos(pi i / blocks), i.e. within one step of the angle arccos x
        // (to 1e-6 of a step: the edges' own rounding).
        for (size_t b = 0; b + 1 < start.size(); ++b) {
            // In ascending order these are the smallest and largest positions of the block, so if
            // both lie in one step, everything between them does too.
            const double first = c.x[start[b]], last = c.x[start[b + 1] - 1];
            // Counts angle steps from the left end: x = -1 gives 0, x = 1 gives the number of
            // blocks, and x = 0 with 40 blocks gives 20. Values of 3.2 and 3.9 share step 3 and
            // pass, whereas 3.9 and 4.1 would lie on both sides of edge 4 and fail.
            const double stepOfFirst = (pi - std::acos(first)) / pi * c.blocks;
            const double stepOfLast = (pi - std::acos(last)) / pi * c.blocks;
            EXPECT_LE(std::floor(stepOfLast - 1e-6), std::floor(stepOfFirst + 1e-6))
                << c.why << ": block " << b << " straddles an edge";
        }
    }
}

TEST(ScreeningBounds, BlockBoundStaysBelowEveryOrdersExactLikelihoodAndExcludesTheHighOrders) {
    // Step 17 on single nodes: the bound against the straightforward form's
    // every-order likelihoods, with the coefficients the fast path has when
    // it runs (orders 0 and 1 exact, the rest loose).
    struct Case {
        std::vector<double> (*make)(int, std::mt19937_64 &);
        const char *why;
        int n, K;
        int mustSettle;  // orders past the first ten the bound must settle
    };
    const Case cases[] = {
        {testing::smoothMixture, "smooth mixture", 20000, 40, 27},
        {testing::uniformSample, "uniform", 8000, 64, 50},
        {testing::degreeThirtyDensity, "degree-30 polynomial density (best order high)", 20000, 48,
         0},
        {testing::heavyTies, "seven heavily tied values", 6000, 40, 0},
        {testing::hugeSpike, "one huge spike (fits negative on the grid)", 6000, 40, 0},
        {testing::tightCluster, "tight cluster", 3000, 40, 0},
        {testing::dyadicPoints, "observations at the node's ends", 4000, 40, 0},
    };
    const int first = tuning::blockBoundFirstOrders;
    for (const Case &c : cases) {
        const FittedNode fitted(c.make, c.n, c.K, 43 + c.n);
        IntervalNode *node = fitted.node;
        const NodePoints &points = fitted.points;
        const std::vector<double> &x = points.x, &w = points.w;
        const double penalty = 0.5 * std::log(static_cast<double>(c.n));
        // The reference is sought among the orders this bound leaves out, and from the
        // straightforward fit's values, so it is the same for each kernel level and can be found
        // before that loop.
        int reference = 1;
        for (int k = 2; k <= first; ++k)
            if (orderCost(k, penalty, node->likelihoods[k - 1]) <
                orderCost(reference, penalty, node->likelihoods[reference - 1]))
                reference = k;
        const double referenceCost =
            orderCost(reference, penalty, node->likelihoods[reference - 1]);
        for (KernelLevel level : runnableKernelLevels()) {
            const std::string at = std::string(c.why) + ", " + kernelLevelName(level) + " kernels";
            // The sums as the fast path has them there: orders 0 and 1 exact,
            // the rest loose, and the blocks' sums from the same pass.
            const std::vector<int> start = angleBlocks(x.data(), c.n, blockBoundBlocks(c.n, c.K));
            const int B = static_cast<int>(start.size()) - 1;
            // The cast comes before the product, so the size of the table, one entry per degree
            // and block, is computed in size_t and cannot overflow int.
            std::vector<double> a(c.K), aError(c.K, 0.0), blockSums(static_cast<size_t>(c.K) * B);
            projectionSumsWithBlockSums(level, x.data(), w.data(), c.n, c.K, start.data(), B,
                                        a.data(), blockSums.data());
            const int exactCount = 2;
            const double weightSum = a[0], scale = (2 / PI) / c.n;
            for (int m = 0; m < c.K; ++m) a[m] = a[m] * scale;
            a[0] = a[0] * 0.5;
            for (int m = exactCount; m < c.K; ++m)
                aError[m] = scaledCoefficientError(
                    scale, looseProjectionSumError(weightSum, points.padded, m), a[m]);
            const std::vector<double> lower =
                blockLikelihoodLowerBounds(level, c.n, 1.0, a.data(), aError.data(), c.K, first + 1,
                                           start, blockSums.data(), screeningGrid());
            ASSERT_EQ(static_cast<int>(lower.size()), c.K + 1) << at;
            int settled = 0;
            for (int k = 1; k <= c.K; ++k) {
                // Minus infinity is the value that claims nothing: it lies below any likelihood,
                // so an order carrying it can never be excluded by mistake.
                if (k <= first) {
                    EXPECT_EQ(lower[k], -inf) << at << ", order " << k << " is not bounded";
                    continue;
                }
                EXPECT_LE(lower[k], node->likelihoods[k - 1]) << at << ", order " << k;
                if (orderCost(k, penalty, lower[k]) > referenceCost) ++settled;
            }
            // Where the table asks for 0 this check passes by itself, and the case tests only that
            // the bounds are valid.
            EXPECT_GE(settled, c.mustSettle) << at;
        }
    }
}

TEST(ScreeningBounds, ConcavityBoundOnTheProjectionsPassSumsStaysBelowEveryExactLikelihood) {
    // Step 15 with the constant order-1 fit as the reference, as the nodes of
    // few orders take it: b_m from the unweighted sums of the projections'
    // own pass instead of a pass of its own.
    struct Case {
        std::vector<double> (*make)(int, std::mt19937_64 &);
        const char *why;
        int n;
        int mustSettle;  // orders past order 1 that the bound must settle
    };
    const Case cases[] = {
        {testing::smoothMixture, "smooth mixture (order 1 far from the best)", 4000, 0},
        {testing::uniformSample, "uniform", 1500, 35},
        {testing::degreeThirtyDensity, "degree-30 polynomial density", 3000, 0},
        {testing::heavyTies, "seven heavily tied values", 1200, 0},
        {testing::hugeSpike, "one huge spike", 1000, 0},
        {testing::dyadicPoints, "observations at the node's ends", 800, 35},
        {testing::smoothMixture, "a small node", 37, 25},
    };
    for (const Case &c : cases) {
        // A node of 37 observations gets 37 orders, not 40, so the arrays and loops below follow K
        // rather than a constant.
        const int K = std::min(40, c.n);  // the node's own limit of orders
        std::mt19937_64 rng(43 + c.n);
        const std::vector<double> data = c.make(c.n, rng);
        IntervalNode *node = new IntervalNode();
        addNode(0.0, 1.0, c.n, 0, inf, data.data(), node);
        oracle::fitPolysOnTree(node, K, data.data());
        const NodePoints points = prepareNodePoints(node, data.data(), KernelLevel::Baseline);
        const std::vector<double> &x = points.x, &w = points.w;
        const int padded = points.padded;
        for (KernelLevel level : runnableKernelLevels()) {
            const std::string at = std::string(c.why) + ", " + kernelLevelName(level) + " kernels";
            // Ones for the observations and zeros for the padding: the pass runs over the padded
            // length, and a one in the padding would add entries that are no observations to the
            // unweighted sums.
            std::vector<double> ones(padded, 0.0);
            std::fill(ones.begin(), ones.begin() + c.n, 1.0);
            std::vector<double> a(K), aError(K, 0.0), unweighted(K);
            projectionSumsTwoWeights(level, x.data(), w.data(), ones.data(), padded, K, a.data(),
                                     unweighted.data());
            const double weightSum = a[0], scale = (2 / PI) / c.n;
            for (int m = 0; m < K; ++m) a[m] = a[m] * scale;
            a[0] = a[0] * 0.5;
            for (int m = 2; m < K; ++m)
                aError[m] = scaledCoefficientError(
                    scale, looseProjectionSumError(weightSum, padded, m), a[m]);
            const double penalty = 0.5 * std::log(static_cast<double>(c.n));
            const double referenceCost = orderCost(1, penalty, node->likelihoods[0]);
            std::vector<double> q(c.n);
            // Order 1 has a single coefficient, so the series is the same constant at each
            // position.
            clenshawAtPositions(level, x.data(), c.n, node->coeffs[0], 1, q.data());
            for (double &v : q) v = std::max(v, bounds::referenceFloor * c.n);
            const NodeSample sample{x.data(), w.data(), c.n, padded, 0.0, 1.0};
            NodeProjections withUnitSums;
            withUnitSums.a = a.data();
            withUnitSums.aError = aError.data();
            withUnitSums.K = K;
            withUnitSums.unweightedSums = unweighted.data();
            // The copy differs in this one pointer, so any difference between the two results
            // comes from where the unweighted sums are taken: handed in from the projections'
            // pass, or formed by the call itself.
            NodeProjections withoutUnitSums = withUnitSums;
            withoutUnitSums.unweightedSums = nullptr;
            ReferenceFit referenceFit;
            referenceFit.q = q.data();
            // With the node's own cost as the target the bound may stop once an order is excluded;
            // infinity leaves each order open. Both settings have to give valid bounds, whichever
            // way the sums were formed.
            for (double referenceCostTarget : {referenceCost, inf}) {
                const ExclusionTarget target{penalty, referenceCostTarget};
                const std::vector<double> fromPass =
                    likelihoodLowerBounds(level, sample, withUnitSums, referenceFit, 2, target);
                const std::vector<double> summed =
                    likelihoodLowerBounds(level, sample, withoutUnitSums, referenceFit, 2, target);
                // Infinite bounds are compared for equality, because the difference of two equal
                // infinities is NaN and would fail a tolerance check.
                for (int k = 2; k <= K; ++k) {
                    EXPECT_LE(fromPass[k], node->likelihoods[k - 1]) << at << ", order " << k;
                    // The same bound but for the rounding of two ways to sum b_m.
                    if (std::isfinite(summed[k]))
                        EXPECT_NEAR(fromPass[k], summed[k], 1e-9 * (std::fabs(summed[k]) + 1))
                            << at << ", order " << k;
                    else
                        EXPECT_EQ(fromPass[k], summed[k]) << at << ", order " << k;
                }
                int settled = 0;
                // Settling is judged against the real reference cost in both rounds, also when the
                // target handed to the bound was infinite. For the uniform sample, 35 of the 39
                // orders from 2 to 40 must be settled.
                for (int k = 2; k <= K; ++k)
                    settled += orderCost(k, penalty, fromPass[k]) > referenceCost;
                EXPECT_GE(settled, c.mustSettle) << at;
            }
        }
        // The node is held by a bare pointer here, so it has to be released by hand. The checks
        // since its creation are EXPECTs, which carry on after a failure; an ASSERT would return
        // from the test and skip this line.
        freeTree(node);
    }
}

}  // namespace
}  // namespace pwpoly
