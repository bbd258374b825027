// All orders' Chebyshev sums at once (step 16 of screening_bounds.md): each
// sum against a direct sum in wider arithmetic, within the returned bound, and
// the bound small enough to be of use.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "bounds/bound_constants.h"
#include "bounds/fast_chebyshev_sums.h"
#include "kernels/kernel_level.h"

namespace pwpoly {
namespace {

using Wide = long double;
const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

// The references need 64 significant bits (x86 extended precision or more)
// to sit far below the bounds they check.
bool wideIsWider() { return std::numeric_limits<Wide>::digits >= 64; }

// The wide type's unit in the last place of 1 from its significant bits
// (epsilon() of a double-double long double is the smallest subnormal).
const Wide wideEps = std::ldexp(Wide(1), 1 - std::numeric_limits<Wide>::digits);

// value <= limit compared wide, reported as doubles (some targets' streams
// print no long double).
::testing::AssertionResult wideAtMost(Wide value, Wide limit) {
    if (value <= limit) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << double(value) << " > " << double(limit);
}

// S_m for m < K by rotating exp(i m theta_j) in wide arithmetic, and a bound
// on the reference's own error: each rotation step and the step's square
// root add a few wide epsilons per unit of m, the wide sum n of them.
struct Reference {
    std::vector<Wide> sums;
    std::vector<Wide> error;
};

Reference wideSums(const std::vector<double> &x, const std::vector<double> &w, int K) {
    Reference ref{std::vector<Wide>(K, 0), std::vector<Wide>(K, 0)};
    Wide weightSum = 0;
    for (std::size_t j = 0; j < x.size(); ++j) {
        // exp(i acos x) = x + i sqrt(1 - x^2): no wide trigonometry (whose
        // argument reduction some emulators cannot run).
        const Wide xj = x[j];
        const Wide stepRe = xj, stepIm = std::sqrt((1 - xj) * (1 + xj));
        Wide re = 1, im = 0;
        for (int m = 0; m < K; ++m) {
            ref.sums[m] += w[j] * re;
            const Wide nextRe = re * stepRe - im * stepIm;
            im = re * stepIm + im * stepRe;
            re = nextRe;
        }
        weightSum += std::fabs(static_cast<Wide>(w[j]));
    }
    for (int m = 0; m < K; ++m) ref.error[m] = (16 * Wide(m) + x.size() + 4) * wideEps * weightSum;
    return ref;
}

struct SumsCase {
    std::string name;
    int n;
    int K;
    std::function<void(std::mt19937_64 &, int, double &, double &)> draw;  // x_j, w_j for index j
};

void uniformPositive(std::mt19937_64 &rng, int, double &x, double &w) {
    x = std::uniform_real_distribution<double>(-1, 1)(rng);
    w = 1 / std::sqrt(1 - x * x);
}

const std::vector<SumsCase> &sumsCases() {
    static const std::vector<SumsCase> cases = {
        {"uniform points with the projection weights", 1000, 300, uniformPositive},
        {"one order only", 200, 1, uniformPositive},
        {"two orders", 200, 2, uniformPositive},
        {"a single observation", 1, 1,
         [](std::mt19937_64 &, int, double &x, double &w) {
             x = 0.37;
             w = 2.5;
         }},
        {"a single observation, many orders", 1, 600,
         [](std::mt19937_64 &, int, double &x, double &w) {
             x = -0.81;
             w = 1;
         }},
        {"more orders than observations", 10, 1000, uniformPositive},
        {"points clustered at both ends (acos is steepest there)", 800, 400,
         [](std::mt19937_64 &rng, int j, double &x, double &w) {
             const double d =
                 std::ldexp(std::uniform_real_distribution<double>(0.5, 1)(rng), -(j % 50));
             x = (j % 2 ? 1 : -1) * (1 - d);
             w = 1;
         }},
        {"every observation at one point", 500, 300,
         [](std::mt19937_64 &, int, double &x, double &w) {
             x = 0.3;
             w = 0.75;
         }},
        {"points exactly at -1, 0 and 1", 300, 500,
         [](std::mt19937_64 &, int j, double &x, double &w) {
             x = j % 3 - 1.0;
             w = j % 2 ? 1.0 : 3.0;
         }},
        {"weights of both signs and sizes", 700, 700,
         [](std::mt19937_64 &rng, int, double &x, double &w) {
             x = std::uniform_real_distribution<double>(-1, 1)(rng);
             w = std::uniform_real_distribution<double>(-1, 1)(rng) *
                 std::ldexp(1.0, std::uniform_int_distribution<int>(-20, 20)(rng));
         }},
        {"grid angles and their midpoints (the offsets' extremes)", 400, 256,
         [](std::mt19937_64 &, int j, double &x, double &w) {
             // cos by two double angles from a quarter angle in the own cosine's
             // range (the library's cos does not run on some emulators).
             const double angle =
                 3.141592653589793 * (j / 2) / 512 + (j % 2) * 3.141592653589793 / 1024;
             const double quarter = boundedCosine(angle / 4), half = 2 * quarter * quarter - 1;
             x = std::max(-1.0, std::min(1.0, 2 * half * half - 1));
             w = 1;
         }},
#ifdef PWPOLY_EMULATED_COMPARISON_CASES
        // Under an emulator the wide reference is slow (software long double).
        {"many observations and orders", 2000, 5000, uniformPositive},
#else
        {"many observations and orders", 20000, 5000, uniformPositive},
        {"ascending points at more places than are left in input order", 6000, 6000,
         [](std::mt19937_64 &, int j, double &x, double &w) {
             x = -1 + 2 * (j + 0.5) / 6000;
             w = 1 / std::sqrt(1 - x * x);
         }},
#endif
        {"ascending points, as a node's are (one run per grid point)", 3000, 1000,
         [](std::mt19937_64 &, int j, double &x, double &w) {
             // Runs of 1 to 5 observations per grid point, with offsets.
             x = -1 + 2 * ((j / 3) * 1.5 + (j % 3) * 0.21) / 1500.0;
             x = std::min(1.0, x);
             w = 1 / std::sqrt(1 - x * x + 1e-3);
         }},
        {"no observations", 0, 8, uniformPositive},
    };
    return cases;
}

TEST(FastChebyshevSums, EverySumLiesWithinItsBoundOfTheDirectSumAndTheBoundIsSmall) {
    if (!wideIsWider()) GTEST_SKIP() << "long double is not wider than double here";
    for (const SumsCase &c : sumsCases()) {
        SCOPED_TRACE(c.name);
        std::mt19937_64 rng(12345);
        std::vector<double> x(c.n), w(c.n);
        double weightSum = 0;
        for (int j = 0; j < c.n; ++j) {
            c.draw(rng, j, x[j], w[j]);
            weightSum += std::fabs(w[j]);
        }
        const Reference ref = wideSums(x, w, c.K);
        // The transform runs at each kernel level with the same operations:
        // the same sums, each within its bound.
        const ChebyshevSums baseline =
            chebyshevSumsAllOrders(KernelLevel::Baseline, x.data(), w.data(), c.n, c.K);
        for (KernelLevel level : runnableKernelLevels()) {
            SCOPED_TRACE(kernelLevelName(level));
            const ChebyshevSums fast = chebyshevSumsAllOrders(level, x.data(), w.data(), c.n, c.K);
            ASSERT_EQ(fast.sums.size(), std::size_t(c.K));
            ASSERT_EQ(fast.error.size(), std::size_t(c.K));
            for (int m = 0; m < c.K; ++m) {
                ASSERT_EQ(fast.sums[m], baseline.sums[m]) << "order " << m;
                const Wide distance = std::fabs(fast.sums[m] - ref.sums[m]);
                ASSERT_TRUE(wideAtMost(distance, fast.error[m] + ref.error[m])) << "order " << m;
                // Orders up to 5000: below 1e-9 of sum |w| (measured: about 1e-14 m).
                ASSERT_LE(fast.error[m], 1e-9 * weightSum + 1e-280) << "order " << m;
            }
        }
    }
}

TEST(FastChebyshevSums, TwiddleTablesSharedAcrossCallsGiveTheSameSumsAndBounds) {
    // One set of tables through calls of growing, shrinking and equal
    // transform lengths, as a tree's nodes make them: each call's sums and
    // bounds are those of a call that makes its own tables.
    TransformTables shared;
    std::mt19937_64 rng(99);
    std::uniform_real_distribution<double> position(-1, 1), weight(0.1, 2);
    for (int K : {5, 3000, 40, 700, 3000, 2, 9000, 1000}) {
        SCOPED_TRACE("K = " + std::to_string(K));
        const int n = K + 17;
        std::vector<double> x(n), w(n);
        for (int j = 0; j < n; ++j) {
            x[j] = position(rng);
            w[j] = weight(rng);
        }
        for (KernelLevel level : runnableKernelLevels()) {
            const ChebyshevSums own = chebyshevSumsAllOrders(level, x.data(), w.data(), n, K);
            const ChebyshevSums reused = chebyshevSumsAllOrders(
                level, x.data(), w.data(), n, K, nullptr, SumsAccuracy::Fine, &shared);
            ASSERT_EQ(own.sums.size(), std::size_t(K));
            ASSERT_EQ(reused.sums.size(), std::size_t(K));
            for (int m = 0; m < K; ++m) {
                ASSERT_EQ(std::memcmp(&own.sums[m], &reused.sums[m], sizeof(double)), 0)
                    << kernelLevelName(level) << ", order " << m;
                ASSERT_EQ(std::memcmp(&own.error[m], &reused.error[m], sizeof(double)), 0)
                    << kernelLevelName(level) << ", order " << m;
            }
        }
    }
}

TEST(FastChebyshevSums, InputsOutsideTheBoundsAnalysisAreNotSummed) {
    struct Refused {
        std::string why;
        std::vector<double> x, w;
        int K;
    };
    const std::vector<Refused> refused = {
        {"a point above 1", {0.5, 1.0000000000000002}, {1, 1}, 4},
        {"a point below -1", {-1.5}, {1}, 4},
        {"a NaN point", {nan, 0.2}, {1, 1}, 4},
        {"an infinite weight", {0.1, 0.2}, {1, inf}, 4},
        {"a NaN weight", {0.1}, {nan}, 4},
        {"a weight sum that could overflow the bound", {0.1, 0.2}, {1e300, -1e300}, 4},
        {"no orders", {0.1}, {1}, 0},
        {"more orders than the transform takes", {0.1}, {1}, maxFastSumOrders + 1},
    };
    for (const Refused &r : refused) {
        SCOPED_TRACE(r.why);
        const ChebyshevSums s =
            chebyshevSumsAllOrders(bestKernelLevel(), r.x.data(), r.w.data(), int(r.x.size()), r.K);
        EXPECT_TRUE(s.sums.empty());
        EXPECT_TRUE(s.error.empty());
    }
}

// The acos check must bound any angle handed to it, not only the library's:
// angles moved off acos(x) by known amounts are bounded at least that far
// off, the library's own within a few units of u, and angles too far off
// (a broken acos) are not bounded at all.
TEST(FastChebyshevSums, TheAcosCheckBoundsTheDistanceOfAnyAngleFromTheExactOne) {
    if (!wideIsWider()) GTEST_SKIP() << "long double is not wider than double here";
    using namespace bounds;
    std::vector<double> points = {-1.0,
                                  -0.9999999999999999,
                                  -0.5,
                                  -1e-300,
                                  0.0,
                                  1e-300,
                                  0.5,
                                  0.7071067811865476,
                                  0.9999999999999999,
                                  1.0,
                                  1 - 1e-12,
                                  -1 + 1e-9};
    std::mt19937_64 rng(11);
    for (int i = 0; i < 2000; ++i)
        points.push_back(std::uniform_real_distribution<double>(-1, 1)(rng));
    const Wide eps = wideEps;
    const double shifts[] = {0.0,    1e-16, -1e-16, 1e-14, -1e-14, 1e-11,
                             -1e-11, 1e-7,  -1e-7,  1e-3,  -1e-3};
    for (double x : points) {
        SCOPED_TRACE(x);
        const Wide exact = std::acos(static_cast<Wide>(x));
        // The library's own acos: bounded, and the bound below 1e-14 (about 90 u).
        const double own = std::acos(x);
        const double ownBound = acosDistanceBound(x, own);
        EXPECT_TRUE(wideAtMost(std::fabs(own - exact), ownBound + 4 * eps));
        EXPECT_LE(ownBound, 1e-14);
        for (double shift : shifts) {
            const double theta = own + shift;
            if (theta < 0 || theta > 3.141592653589793) continue;
            const double bound = acosDistanceBound(x, theta);
            EXPECT_TRUE(wideAtMost(std::fabs(theta - exact), bound + 4 * eps)) << "shift " << shift;
            EXPECT_LE(bound, 3 * std::fabs(shift) + 1e-14) << "shift " << shift;
        }
    }
    // A half angle past the sine's range: no bound.
    EXPECT_EQ(acosDistanceBound(1.0, 1.7), HUGE_VAL);
    EXPECT_EQ(acosDistanceBound(-1.0, 1.4), HUGE_VAL);
    EXPECT_EQ(acosDistanceBound(0.5, nan), HUGE_VAL);
    EXPECT_EQ(acosDistanceBound(1.5, 0.0), HUGE_VAL);
}

TEST(FastChebyshevSums, TheOwnSineAndCosineStayWithinTheirStatedErrors) {
    if (!wideIsWider()) GTEST_SKIP() << "long double is not wider than double here";
    using namespace bounds;
    std::vector<double> probes = {0.0, 1e-300, 1e-12, 1.5e-8, 0.1, 0.5, 0.7853981633974483, 0.8};
    std::mt19937_64 rng(7);
    for (int i = 0; i < 20000; ++i)
        probes.push_back(std::uniform_real_distribution<double>(0, 0.8)(rng));
    const Wide eps = wideEps;
    for (double y : probes) {
        SCOPED_TRACE(y);
        const Wide sine = std::sin(static_cast<Wide>(y)), cosine = std::cos(static_cast<Wide>(y));
        EXPECT_TRUE(wideAtMost(std::fabs(boundedSine(y) - sine),
                               boundedSineRounding * u * y + 2 * eps * y));
        EXPECT_TRUE(
            wideAtMost(std::fabs(boundedCosine(y) - cosine), boundedCosineRounding * u + 2 * eps));
    }
}

}  // namespace
}  // namespace pwpoly
