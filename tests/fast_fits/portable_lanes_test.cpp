// The kernels as a compiler without the vector extension builds them (plain
// arrays of four doubles) against the baseline kernels this build runs: the
// same bits from every kernel, NaN and infinite inputs included.
#define PWPOLY_PORTABLE_LANES 1
#include "kernels/chebyshev_bodies.h"
#include "kernels/observation_weight_lanes.h"
#include "kernels/projection_sums_body.h"
#include "kernels/screen_observations_body.h"
#include "kernels/screen_series_minima_body.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "series/chebyshev.h"
#include "series/fit_kernels.h"
#include "series/observation_weight.h"

namespace pwpoly {
namespace {

static_assert(!PWPOLY_VECTOR_EXTENSION, "this file must see the plain-array lanes");

const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

// Identical bits; two NaNs count as equal. Which of two NaN terms a sum keeps
// follows the operand order the compiler picks, and the fits choose the NaN
// of a NaN projection sum themselves (poly_fits.cpp); the evaluators choose
// theirs explicitly, and are compared with their NaN bits.
enum class NaNs { AnyNaN, SameBits };

::testing::AssertionResult sameBits(const std::vector<double> &portable,
                                    const std::vector<double> &built, NaNs nans = NaNs::SameBits) {
    for (size_t i = 0; i < portable.size(); ++i) {
        if (nans == NaNs::AnyNaN && std::isnan(portable[i]) && std::isnan(built[i])) continue;
        if (std::memcmp(&portable[i], &built[i], sizeof(double)) != 0)
            return ::testing::AssertionFailure()
                   << "element " << i << ": plain arrays give " << portable[i]
                   << ", the baseline kernels " << built[i];
    }
    return ::testing::AssertionSuccess();
}

// The plain-array kernels, one function each (so that no test body holds
// several of these large inlined loops).
[[gnu::noinline]] int portableProjectionSums(const double *x, const double *w, int n,
                                             int exactOrders, int K, double *sums) {
    return kernels::projectionSumsBody<kernels::PlainOps>(x, w, n, exactOrders, K, sums);
}
[[gnu::noinline]] void portableGridMinima(const double *x, int n, const double *a, int K,
                                          double *minima) {
    kernels::screenSeriesMinimaBody<kernels::PlainOps>(x, n, a, K, minima);
}
[[gnu::noinline]] void portableObservationScreening(const double *x, int n, const double *a,
                                                    const double *shift, const double *floor, int K,
                                                    int minimaOrders, double *logSum,
                                                    double *minY) {
    kernels::screenObservationsBody<kernels::PlainOps>(x, n, a, shift, floor, K, minimaOrders,
                                                       logSum, minY);
}
[[gnu::noinline]] void portableClenshawOnGrid(int n, const double *c, int order, double *out) {
    chebyshev::clenshawOver(chebyshev::GridPoints{n}, n, c, order, out);
}
[[gnu::noinline]] void portableForwardOnGrid(int n, const double *c, int order, double *out) {
    chebyshev::forwardOver(chebyshev::GridPoints{n}, n, c, order, out);
}
[[gnu::noinline]] void portableClenshawAt(const double *x, int n, const double *c, int order,
                                          double *out) {
    chebyshev::clenshawOver(chebyshev::MappedPositions{x}, n, c, order, out);
}

std::vector<double> positions(int n, std::mt19937_64 &rng, bool withSpecials) {
    std::uniform_real_distribution<double> u(-1, 1);
    std::vector<double> x(n);
    for (double &v : x) v = u(rng);
    if (withSpecials && n > 9) {
        x[3] = 1.0;
        x[4] = -1.0;
        x[7] = nan;
        x[9] = 1.25;  // outside [-1, 1]
    }
    return x;
}

TEST(PortableLanes, ProjectionSumsExactAndLooseMatchTheBaselineKernels) {
    std::mt19937_64 rng(31);
    // Sizes around the vector width and the 1024-point chunks; orders around
    // the groups of sixteen exact and eight loose orders.
    for (int n : {1, 4, 7, 1024, 1029}) {
        for (int K : {1, 3, 18, 40}) {
            for (int exactOrders : {2, K}) {
                const std::vector<double> x = positions(n, rng, true);
                std::vector<double> w(n);
                for (int j = 0; j < n; ++j)
                    w[j] = j % 13 == 0 ? 0.0 : std::pow(1 - std::pow(x[j], 2), -0.5);
                std::vector<double> portable(K), built(K);
                const int portableExact =
                    portableProjectionSums(x.data(), w.data(), n, exactOrders, K, portable.data());
                const int builtExact = projectionSumsExactBelow(
                    KernelLevel::Baseline, x.data(), w.data(), n, exactOrders, K, built.data());
                EXPECT_EQ(portableExact, builtExact);
                EXPECT_TRUE(sameBits(portable, built, NaNs::AnyNaN))
                    << "n = " << n << ", K = " << K << ", exact orders " << exactOrders;
            }
        }
    }
}

TEST(PortableLanes, ScreeningLoopsMatchTheBaselineKernels) {
    std::mt19937_64 rng(32);
    std::uniform_real_distribution<double> small(-0.05, 0.05);
    for (int n : {3, 8, 9, 1100}) {
        for (int K : {1, 5, 13}) {
            const std::vector<double> x = positions(n, rng, false);
            std::vector<double> a(K), shift(K, 1.0), floor(K, std::ldexp(1.0, -60));
            for (double &c : a) c = small(rng);
            a[0] = 0.5;

            std::vector<double> portable(K), built(K);
            portableGridMinima(x.data(), n, a.data(), K, portable.data());
            screenSeriesMinima(KernelLevel::Baseline, x.data(), n, a.data(), K, built.data());
            EXPECT_TRUE(sameBits(portable, built)) << "grid minima, n = " << n << ", K = " << K;

            std::vector<double> portableLog(K, 0.0), builtLog(K, 0.0), portableMin(K, inf),
                builtMin(K, inf);
            portableObservationScreening(x.data(), n, a.data(), shift.data(), floor.data(), K,
                                         K / 2, portableLog.data(), portableMin.data());
            screenObservations(KernelLevel::Baseline, x.data(), n, a.data(), shift.data(),
                               floor.data(), K, K / 2, builtLog.data(), builtMin.data());
            EXPECT_TRUE(sameBits(portableLog, builtLog)) << "log sums, n = " << n << ", K = " << K;
            EXPECT_TRUE(sameBits(portableMin, builtMin)) << "minima, n = " << n << ", K = " << K;
        }
    }
}

TEST(PortableLanes, ChebyshevEvaluatorsMatchTheBaselineKernels) {
    std::mt19937_64 rng(33);
    std::uniform_real_distribution<double> u(-2, 2);
    for (int order : {1, 2, 7, 30}) {
        for (bool nanCoefficient : {false, true}) {
            std::vector<double> c(order);
            for (double &v : c) v = u(rng);
            if (nanCoefficient) c[order / 2] = nan;
            for (int n : {1, 5, 19, 2000}) {
                std::vector<double> portable(n), built(n);
                portableClenshawOnGrid(n, c.data(), order, portable.data());
                coeffsToEst2(KernelLevel::Baseline, n, 0, c.data(), order, built.data());
                EXPECT_TRUE(sameBits(portable, built)) << "Clenshaw on the grid, order " << order;
                portableForwardOnGrid(n, c.data(), order, portable.data());
                coeffsToEst(KernelLevel::Baseline, n, 0, c.data(), order, built.data());
                EXPECT_TRUE(sameBits(portable, built)) << "forward on the grid, order " << order;
                const std::vector<double> x = positions(n, rng, true);
                portableClenshawAt(x.data(), n, c.data(), order, portable.data());
                clenshawAtPositions(KernelLevel::Baseline, x.data(), n, c.data(), order,
                                    built.data());
                EXPECT_TRUE(sameBits(portable, built)) << "Clenshaw at positions, order " << order;
            }
        }
    }
}

TEST(PortableLanes, WeightCertificateMatchesTheBuiltOne) {
    if (!observationWeightCertificateBuilt()) GTEST_SKIP() << "no documented pow bound here";
    std::mt19937_64 rng(5);
    std::uniform_real_distribution<double> u(-1, 1);
    std::vector<double> t;
    for (int i = 0; i < 200000; ++i) t.push_back(1 - std::pow(u(rng), 2));
    for (double v : {0.0, -0.0, 0x1p-900, 0x1p-901, 0.25, 1.0, 2.0, -1.0, nan, inf}) t.push_back(v);
    while (t.size() % 4 != 0) t.push_back(0.5);
    long proved = 0;
    for (size_t i = 0; i < t.size(); i += 4) {
        double weight[4];
        const unsigned mask = weights::certifyWeights(&t[i], weight);
        for (int lane = 0; lane < 4; ++lane) {
            double built;
            const bool builtProves = certifiedObservationWeight(t[i + lane], &built);
            ASSERT_EQ(bool(mask >> lane & 1u), builtProves) << "t = " << t[i + lane];
            if (!builtProves) continue;
            ++proved;
            ASSERT_EQ(std::memcmp(&weight[lane], &built, sizeof built), 0) << "t = " << t[i + lane];
        }
    }
    EXPECT_GT(proved, 150000);
}

}  // namespace
}  // namespace pwpoly
