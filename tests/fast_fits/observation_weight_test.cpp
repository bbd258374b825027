// The certified observation weight against std::pow(1 - s, -0.5) on this
// build: many millions of values, near 0, near +-1, and around the rounding
// midpoints where the certificate has to give way to pow.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "observation_weight.h"

namespace pwpoly {
namespace {

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

struct Tally {
    long checked = 0, certified = 0;
};

// The weight of a position x, as the fits form it.
void checkPosition(double x, Tally &tally) {
    const double s = std::pow(x, 2);
    if (s == 1) return;
    const double t = 1 - s;
    const double expected = std::pow(t, -0.5);
    const double got = observationWeight(t);
    ++tally.checked;
    double certified;
    if (certifiedObservationWeight(t, &certified)) {
        ++tally.certified;
        ASSERT_TRUE(sameBits(certified, expected)) << "x = " << x << " (t = " << t << ")";
    }
    ASSERT_TRUE(sameBits(got, expected)) << "x = " << x << " (t = " << t << ")";
}

TEST(ObservationWeight, EqualsStdPowOnMillionsOfPositions) {
    std::mt19937_64 rng(20261222);
    std::uniform_real_distribution<double> anywhere(-1, 1), exponent(-52, -1);
    Tally tally;
    // Anywhere in [-1, 1].
    for (int i = 0; i < 4000000; ++i) checkPosition(anywhere(rng), tally);
    // Near 0, where t is near 1 (and exactly 1).
    for (int i = 0; i < 1000000; ++i) checkPosition(anywhere(rng) * 1e-7, tally);
    for (int i = -2000; i <= 2000; ++i) checkPosition(i * 0x1p-40, tally);
    // Near +-1, where t is tiny and the weight large.
    for (int i = 0; i < 2000000; ++i) {
        const double gap = std::pow(2.0, exponent(rng));
        checkPosition((i % 2 ? -1 : 1) * (1 - gap), tally);
    }
    for (double x = 1.0, i = 0; i < 3000; ++i) {
        x = std::nextafter(x, 0.0);  // the last few thousand doubles below 1
        checkPosition(x, tally);
        checkPosition(-x, tally);
    }
    // Around rounding midpoints: t next to 1 / m^2 for a midpoint m of two
    // doubles, so that t^(-1/2) falls within a few tenths of an ulp of m.
    std::uniform_real_distribution<double> big(1.0, 1e6);
    for (int i = 0; i < 20000; ++i) {
        const double r = big(rng);
        const double m = r + (std::nextafter(r, 2 * r) - r) / 2;
        double t = 1 / (m * m);
        for (int step = 0; step < 50; ++step) t = std::nextafter(t, 0.0);
        for (int step = 0; step < 100; ++step) {
            const double expected = std::pow(t, -0.5);
            ++tally.checked;
            double certified;
            if (certifiedObservationWeight(t, &certified)) {
                ++tally.certified;
                ASSERT_TRUE(sameBits(certified, expected)) << "t = " << t;
            }
            ASSERT_TRUE(sameBits(observationWeight(t), expected)) << "t = " << t;
            t = std::nextafter(t, 1.0);
        }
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
    } else {
        EXPECT_EQ(tally.certified, 0)
            << "no documented bound: every weight must come from std::pow";
    }
    std::printf("certified %ld of %ld weights\n", tally.certified, tally.checked);
}

}  // namespace
}  // namespace pwpoly
