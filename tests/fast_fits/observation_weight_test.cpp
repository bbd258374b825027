// The certified observation weight against std::pow(1 - s, -0.5) on this
// build: many millions of values, near 0, near +-1, and around the rounding
// midpoints where the certificate has to give way to pow; one value at a
// time and in the kernels' batches at every kernel level.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "kernels/kernel_level.h"
#include "series/chebyshev.h"
#include "series/node_points.h"
#include "series/observation_weight.h"
#include "tree/interval_tree.h"

namespace pwpoly {
namespace {

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The straightforward weight of a position x, as the fits form it.
double expectedWeight(double x) {
    const double s = std::pow(x, 2);
    return s != 1 ? std::pow(1 - s, -0.5) : 0.0;
}

// Positions where the certificate is easy, hard and out of its range.
std::vector<double> probePositions() {
    std::vector<double> x;
    std::mt19937_64 rng(20261222);
    std::uniform_real_distribution<double> anywhere(-1, 1), exponent(-52, -1);
    // Anywhere in [-1, 1].
    for (int i = 0; i < 4000000; ++i) x.push_back(anywhere(rng));
    // Near 0, where t is near 1 (and exactly 1).
    for (int i = 0; i < 1000000; ++i) x.push_back(anywhere(rng) * 1e-7);
    for (int i = -2000; i <= 2000; ++i) x.push_back(i * 0x1p-40);
    // Near +-1, where t is tiny and the weight large.
    for (int i = 0; i < 2000000; ++i) {
        const double gap = std::pow(2.0, exponent(rng));
        x.push_back((i % 2 ? -1 : 1) * (1 - gap));
    }
    for (double v = 1.0, i = 0; i < 3000; ++i) {
        v = std::nextafter(v, 0.0);  // the last few thousand doubles below 1
        x.push_back(v);
        x.push_back(-v);
    }
    // The ends and beyond, where pow's own special values stand.
    for (double v : {1.0, -1.0, 1.5, -2.0, HUGE_VAL, -HUGE_VAL, std::nan("")}) x.push_back(v);
    return x;
}

// t next to 1 / m^2 for a midpoint m of two doubles, so that t^(-1/2) falls
// within a few tenths of an ulp of m.
std::vector<double> nearMidpoints() {
    std::vector<double> t;
    std::mt19937_64 rng(20261223);
    std::uniform_real_distribution<double> big(1.0, 1e6);
    for (int i = 0; i < 20000; ++i) {
        const double r = big(rng);
        const double m = r + (std::nextafter(r, 2 * r) - r) / 2;
        double v = 1 / (m * m);
        for (int step = 0; step < 50; ++step) v = std::nextafter(v, 0.0);
        for (int step = 0; step < 100; ++step) {
            t.push_back(v);
            v = std::nextafter(v, 1.0);
        }
    }
    return t;
}

struct Tally {
    long checked = 0, certified = 0;
    // Certified values whose exact weight lies more than 0.455 ulp from them:
    // the band that only the tighter bound for t >= 2^-64 certifies.
    long certifiedFarFromExact = 0;
};

// |t^(-1/2) - weight| in ulps of weight, to about 2^-10 ulp (the long
// double's extra bits, where it has them).
double distanceInUlps(double t, double weight) {
    const long double exact = 1.0L / std::sqrt(static_cast<long double>(t));
    const double ulp = std::nextafter(weight, HUGE_VAL) - weight;
    return static_cast<double>(std::fabs(exact - weight) / ulp);
}

void checkWeightOf(double t, Tally &tally) {
    const double expected = std::pow(t, -0.5);
    ++tally.checked;
    double certified;
    if (certifiedObservationWeight(t, &certified)) {
        ++tally.certified;
        ASSERT_TRUE(sameBits(certified, expected)) << "t = " << t;
        if (distanceInUlps(t, certified) > 0.455) ++tally.certifiedFarFromExact;
    }
    ASSERT_TRUE(sameBits(observationWeight(t), expected)) << "t = " << t;
}

TEST(ObservationWeight, EqualsStdPowOnMillionsOfPositions) {
    Tally tally;
    for (double x : probePositions()) {
        const double s = std::pow(x, 2);
        if (s == 1) continue;
        checkWeightOf(1 - s, tally);
        if (HasFatalFailure()) return;
    }
    for (double t : nearMidpoints()) {
        checkWeightOf(t, tally);
        if (HasFatalFailure()) return;
    }
    // Outside the certificate's range: pow's own special values.
    for (double t : {0.0, -0.0, -1.0, 0x1p-1000, 1.0, 2.0, -HUGE_VAL, HUGE_VAL, std::nan("")}) {
        const double expected = std::pow(t, -0.5), got = observationWeight(t);
        EXPECT_TRUE(sameBits(got, expected) || (std::isnan(got) && std::isnan(expected)))
            << "t = " << t;
    }
    if (observationWeightCertificateBuilt()) {
        // Where glibc documents pow's bound the certificate must carry most values.
        EXPECT_GT(tally.certified, tally.checked * 7 / 10)
            << tally.certified << " of " << tally.checked;
        if (sizeof(long double) > sizeof(double)) {
            EXPECT_GT(tally.certifiedFarFromExact, 1000) << "the 0.45 to 0.48 ulp band is not met";
        }
    } else {
        EXPECT_EQ(tally.certified, 0)
            << "no documented bound: every weight must come from std::pow";
    }
    std::printf("certified %ld of %ld weights, %ld of them more than 0.455 ulp from exact\n",
                tally.certified, tally.checked, tally.certifiedFarFromExact);
}

TEST(ObservationWeight, BatchesAtEveryKernelLevelEqualTheStraightforwardWeight) {
    std::vector<double> x = probePositions();
    // Positions whose t = 1 - x^2 lies next to the midpoints above.
    for (double t : nearMidpoints()) x.push_back(std::sqrt(1 - t));
    std::vector<double> expected(x.size());
    for (size_t j = 0; j < x.size(); ++j) expected[j] = expectedWeight(x[j]);
    for (KernelLevel level : runnableKernelLevels()) {
        // Every length up to a few lanes, so each tail shape is met, with the
        // ends, NaN and positions outside among them.
        const double tail[9] = {0.3, 1.0, -1.0, std::nan(""), 2.0, 0.999999, -0.5, 1e-8, HUGE_VAL};
        for (int n = 0; n <= 9; ++n) {
            std::vector<double> w(n + 1, -7.0);
            positionWeights(level, tail, n, w.data());
            for (int j = 0; j < n; ++j)
                ASSERT_TRUE(sameBits(w[j], expectedWeight(tail[j])))
                    << kernelLevelName(level) << ", n = " << n << ", j = " << j;
            EXPECT_EQ(w[n], -7.0) << "written past the end at n = " << n;
        }
        std::vector<double> w(x.size());
        positionWeights(level, x.data(), static_cast<int>(x.size()), w.data());
        for (size_t j = 0; j < x.size(); ++j)
            ASSERT_TRUE(sameBits(w[j], expected[j]))
                << kernelLevelName(level) << ": x = " << x[j] << " gives " << w[j] << ", not "
                << expected[j];
    }
}

TEST(NodePoints, EqualTheMappedPositionsAndTheirWeightsWithZeroPaddingWhenReused) {
    std::mt19937_64 rng(20261224);
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<double> data(3000);
    for (double &y : data) y = unit(rng);
    data[0] = 0.0;     // the left end of the root
    data[1] = 1.0;     // the right end
    data[2] = 0.5;     // the end of both halves
    data[2001] = 1.5;  // outside every node below
    data[2002] = std::nan("");
    data[2500] = 1.25;  // past the right end alone
    data[2700] = -0.5;  // before the left end alone
    struct Case {
        double left, right;
        int n, first;
        const char *why;
    };
    // Largest first, as a tree visits them, then larger again, so that the
    // reused arrays both shrink and grow.
    const Case cases[] = {
        {0.0, 1.0, 2000, 0, "the whole sample, both ends"},
        {0.0, 1.0, 1001, 2, "an odd count, the middle"},
        {0.25, 0.5, 7, 3, "a few points off the lanes' width, most outside"},
        {0.0, 1.0, 3, 0, "fewer points than one vector"},
        {0.0, 1.0, 1000, 2000, "a position outside and a NaN"},
        {0.0, 1.0, 16, 2496, "one position past the right end"},
        {0.0, 1.0, 16, 2696, "one position before the left end"},
        {0.5, 0.75, 2998, 2, "larger again, most points outside"},
    };
    for (KernelLevel level : runnableKernelLevels()) {
        NodePoints points;
        for (const Case &c : cases) {
            IntervalNode node{};
            node.nObs = c.n;
            node.firstObs = c.first;
            node.leftInterval = c.left;
            node.rightInterval = c.right;
            prepareNodePoints(&node, data.data(), level, points);
            const std::string at = std::string(c.why) + ", " + kernelLevelName(level);
            ASSERT_EQ(points.padded, (c.n + 3) / 4 * 4) << at;
            ASSERT_GE(points.x.size(), static_cast<size_t>(points.padded)) << at;
            ASSERT_GE(points.w.size(), static_cast<size_t>(points.padded)) << at;
            bool inside = true;
            for (int j = 0; j < c.n; ++j) {
                const double x = mappedPoint(data[c.first + j], c.left, c.right);
                inside = inside && x >= -1 && x <= 1;
                ASSERT_TRUE(sameBits(points.x[j], x)) << at << ", j = " << j;
                ASSERT_TRUE(sameBits(points.w[j], expectedWeight(x))) << at << ", j = " << j;
            }
            EXPECT_EQ(points.inside, inside) << at;
            for (int j = c.n; j < points.padded; ++j) {
                EXPECT_TRUE(sameBits(points.x[j], 0.0)) << at << ", padding " << j;
                EXPECT_TRUE(sameBits(points.w[j], 0.0)) << at << ", padding " << j;
            }
        }
    }
}

}  // namespace
}  // namespace pwpoly
