// The noise-model log-likelihoods and the floating modulus.
#include "noise_loglike.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "mex_print_capture.h"

namespace {

using pwpoly_test::capturedPrints;

const double inf = std::numeric_limits<double>::infinity();
const double nan = std::numeric_limits<double>::quiet_NaN();
const char *const unknownModelMessage = "noiseType must be either 'Poisson' or 'Gaussian'.\n";

// Same value bit for bit up to NaN payloads: a NaN matches any NaN, and a
// zero matches only the zero of the same sign.
::testing::AssertionResult sameDouble(double expected, double actual) {
    if (std::isnan(expected) && std::isnan(actual)) return ::testing::AssertionSuccess();
    if (expected == actual && std::signbit(expected) == std::signbit(actual))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "expected " << expected << (std::signbit(expected) ? " (sign set)" : "") << ", got "
           << actual << (std::signbit(actual) ? " (sign set)" : "");
}

struct OneDimCase {
    const char *why;
    std::vector<double> obs, est;
    int len1, start1;
    const char *noiseType;
    double expected;
};

TEST(LogLike1D, ScoresTheBlockUnderEitherModelAsTheExamplesGive) {
    // Outside the block the arrays hold NaN: reading them would poison the score.
    const std::vector<OneDimCase> cases = {
        {"Poisson (0 - 1) + 2 ln 1", {2}, {1}, 1, 0, "Poisson", -1.0},
        {"Poisson (0 - 2) + 0 ln 2", {0}, {2}, 1, 0, "Poisson", -2.0},
        {"Poisson: lambda = y = 0 adds nothing, then lambda 0 with y 3 gives -inf",
         {0, 3},
         {0, 0},
         2,
         0,
         "Poisson",
         -inf},
        {"Poisson: -inf stays -inf after finite terms", {3, 2}, {0, 1}, 2, 0, "Poisson", -inf},
        {"Poisson: lambda -0.0 counts as zero, the sum stays +0.0",
         {0},
         {-0.0},
         1,
         0,
         "Poisson",
         0.0},
        {"Poisson: y NaN is never zero, NaN * log 0", {nan}, {0}, 1, 0, "Poisson", nan},
        {"Poisson: a negative lambda goes into log as it is", {1}, {-1}, 1, 0, "Poisson", nan},
        {"Poisson: -inf then NaN gives NaN", {3, nan}, {0, 1}, 2, 0, "Poisson", nan},
        {"Poisson: y ln lambda - lambda with a real logarithm",
         {3},
         {2.5},
         1,
         0,
         "Poisson",
         (0.0 - 2.5) + 3 * std::log(2.5)},
        // -1e16 - 1.2 rounds to -1e16 - 2 before 3 ln 1.2 = 0.547 is added,
        // which leaves it there; adding 0.547 - 1.2 in one step would round
        // to -1e16 instead.
        {"Poisson: lambda is subtracted before y ln lambda is added",
         {0, 3},
         {1e16, 1.2},
         2,
         0,
         "Poisson",
         -10000000000000002.0},
        {"Gaussian -(2 - 1)^2 - (4 - 2)^2", {1, 2}, {2, 4}, 2, 0, "Gaussian", -5.0},
        {"Gaussian: equal arrays give +0.0", {1.5, -2, 7}, {1.5, -2, 7}, 3, 0, "Gaussian", 0.0},
        {"Gaussian: an infinite difference gives -inf", {0, 1}, {inf, 1}, 2, 0, "Gaussian", -inf},
        {"Gaussian: a square that overflows gives -inf", {-1e200}, {1e200}, 1, 0, "Gaussian", -inf},
        {"Gaussian: a NaN difference gives NaN", {nan}, {1}, 1, 0, "Gaussian", nan},
        {"Poisson sub-block from index 2: three terms of -1",
         {9, 9, 1, 2, 3, 9},
         {9, 9, 1, 1, 1, 9},
         3,
         2,
         "Poisson",
         -3.0},
        {"Poisson sub-block, NaN outside it",
         {nan, nan, 1, 2, 3, nan},
         {nan, nan, 1, 1, 1, nan},
         3,
         2,
         "Poisson",
         -3.0},
        {"Gaussian sub-block, NaN outside it",
         {nan, 1, 2, nan},
         {nan, 2, 4, nan},
         2,
         1,
         "Gaussian",
         -5.0},
        // Squares 1, 1, 1e16 in visiting order: -2 - 1e16 is exact; 1e16
        // first would absorb each 1 (ties to even) and give -1e16.
        {"Gaussian terms summed from the first index up",
         {0, 0, 0},
         {1, 1, 1e8},
         3,
         0,
         "Gaussian",
         -10000000000000002.0},
    };
    for (const OneDimCase &c : cases) {
        SCOPED_TRACE(c.why);
        pwpoly_test::resetCapturedPrints();
        EXPECT_TRUE(sameDouble(c.expected, pwpoly::logLike1D(c.obs.data(), c.est.data(), c.len1,
                                                             c.start1, c.noiseType)));
        EXPECT_EQ(capturedPrints().calls, 0);
    }
}

TEST(LogLike2D, VisitsRowByRowLeftToRightInsideTheSubBlock) {
    // 3-by-4 arrays, block rows 1..2, columns 1..3; NaN outside the block.
    // Squared differences in the block: row 1 = {1, 1, 0}, row 2 = {1e16, 0, 0}.
    // Row order gives -2 - 1e16 exactly; column order or the rows reversed
    // would let 1e16 absorb the ones (ties to even) and give -1e16.
    const std::vector<double> obsRow0 = {nan, nan, nan, nan};
    const std::vector<double> obsRow1 = {nan, 0, 0, 0};
    const std::vector<double> obsRow2 = {nan, 0, 0, 0};
    const std::vector<double> estRow0 = {nan, nan, nan, nan};
    const std::vector<double> estRow1 = {nan, 1, -1, 0};
    const std::vector<double> estRow2 = {nan, 1e8, 0, 0};
    const double *obs[] = {obsRow0.data(), obsRow1.data(), obsRow2.data()};
    const double *est[] = {estRow0.data(), estRow1.data(), estRow2.data()};

    pwpoly_test::resetCapturedPrints();
    EXPECT_TRUE(
        sameDouble(-10000000000000002.0, pwpoly::logLike2D(obs, est, 2, 3, 1, 1, "Gaussian")));

    // Poisson over the same layout: lambda 0 with y 2 at row 1 gives -inf, and
    // a negative lambda later in row 2 turns it into NaN. Row 1 alone: -inf.
    const std::vector<double> pObs1 = {nan, 2, 2, 0};
    const std::vector<double> pObs2 = {nan, 1, 1, 1};
    const std::vector<double> pEst1 = {nan, 1, 0, 0};
    const std::vector<double> pEst2 = {nan, 1, -1, 1};
    const double *pObs[] = {obsRow0.data(), pObs1.data(), pObs2.data()};
    const double *pEst[] = {estRow0.data(), pEst1.data(), pEst2.data()};
    EXPECT_TRUE(sameDouble(-inf, pwpoly::logLike2D(pObs, pEst, 1, 3, 1, 1, "Poisson")));
    EXPECT_TRUE(sameDouble(nan, pwpoly::logLike2D(pObs, pEst, 2, 3, 1, 1, "Poisson")));
    EXPECT_EQ(capturedPrints().calls, 0);
}

TEST(LogLike3D, VisitsTheLastIndexFastestThenTheMiddleThenTheFirst) {
    // 3 planes of 3 rows of 3, block [1..2][1..2][1..2]; NaN outside it.
    // Squared differences: [1][1][1] = 1, [1][1][2] = 1, [1][2][1] = 1e16,
    // everything else in the block 0. Only the last index fastest visits both
    // ones before 1e16: -2 - 1e16 exactly, any other order -1e16.
    std::vector<std::vector<std::vector<double>>> obsValues(
        3, std::vector<std::vector<double>>(3, std::vector<double>(3, nan)));
    auto estValues = obsValues;
    for (int a = 1; a <= 2; ++a)
        for (int b = 1; b <= 2; ++b)
            for (int c = 1; c <= 2; ++c) obsValues[a][b][c] = estValues[a][b][c] = 5;
    estValues[1][1][1] = 6;
    estValues[1][1][2] = 4;
    estValues[1][2][1] = 5 + 1e8;

    std::vector<std::vector<const double *>> obsRows(3), estRows(3);
    std::vector<const double *const *> obsPlanes, estPlanes;
    for (int a = 0; a < 3; ++a) {
        for (int b = 0; b < 3; ++b) {
            obsRows[a].push_back(obsValues[a][b].data());
            estRows[a].push_back(estValues[a][b].data());
        }
        obsPlanes.push_back(obsRows[a].data());
        estPlanes.push_back(estRows[a].data());
    }

    pwpoly_test::resetCapturedPrints();
    EXPECT_TRUE(sameDouble(
        -10000000000000002.0,
        pwpoly::logLike3D(obsPlanes.data(), estPlanes.data(), 2, 2, 2, 1, 1, 1, "Gaussian")));
    // Poisson over one element: lambda 5 + 1e8 against y 5.
    EXPECT_TRUE(sameDouble(
        (0.0 - (5 + 1e8)) + 5 * std::log(5 + 1e8),
        pwpoly::logLike3D(obsPlanes.data(), estPlanes.data(), 1, 1, 1, 1, 2, 1, "Poisson")));
    EXPECT_EQ(capturedPrints().calls, 0);
}

TEST(LogLike, EmptyBlockReadsNothingPrintsNothingAndScoresZero) {
    // Null arrays: reading any element, row pointer or plane pointer would
    // fault. Each entry holds the lengths of one call; starts are 3.
    const int lowest = std::numeric_limits<int>::min();
    const std::vector<int> lengths1D = {0, -3, lowest};
    const std::vector<std::vector<int>> lengths2D = {{0, 0}, {0, 4},  {-3, 4},
                                                     {5, 0}, {5, -1}, {-2, -2}};
    const std::vector<std::vector<int>> lengths3D = {{0, 4, 4},  {-1, 4, 4}, {5, 0, 4},
                                                     {5, -7, 4}, {5, 4, 0},  {2, 2, lowest}};
    for (const char *model : {"Poisson", "Gaussian"}) {
        SCOPED_TRACE(model);
        pwpoly_test::resetCapturedPrints();
        for (const int len1 : lengths1D) {
            SCOPED_TRACE("1-D length " + std::to_string(len1));
            EXPECT_TRUE(sameDouble(0.0, pwpoly::logLike1D(nullptr, nullptr, len1, 3, model)));
        }
        for (const std::vector<int> &len : lengths2D) {
            SCOPED_TRACE("2-D lengths " + std::to_string(len[0]) + ", " + std::to_string(len[1]));
            EXPECT_TRUE(
                sameDouble(0.0, pwpoly::logLike2D(nullptr, nullptr, len[0], len[1], 3, 3, model)));
        }
        for (const std::vector<int> &len : lengths3D) {
            SCOPED_TRACE("3-D lengths " + std::to_string(len[0]) + ", " + std::to_string(len[1]) +
                         ", " + std::to_string(len[2]));
            EXPECT_TRUE(sameDouble(
                0.0, pwpoly::logLike3D(nullptr, nullptr, len[0], len[1], len[2], 3, 3, 3, model)));
        }
        EXPECT_EQ(capturedPrints().calls, 0);
        EXPECT_EQ(capturedPrints().text, "");
    }
}

TEST(LogLike, UnknownModelNamePrintsTheMessageOnceAndScoresZeroWithoutReading) {
    // Names are compared whole and case-sensitively. The arrays are null, so
    // the routines must decide before reading; the block is non-empty in one
    // run and empty in the other, and the message comes in both.
    const char *const names[] = {"poisson", "GAUSSIAN",   "Poisson ", "",
                                 "Gauss",   "Gaussian\n", " Poisson"};
    for (const char *name : names) {
        for (const int len : {3, 0}) {
            SCOPED_TRACE("noiseType \"" + std::string(name) + "\", length " + std::to_string(len));

            pwpoly_test::resetCapturedPrints();
            EXPECT_TRUE(sameDouble(0.0, pwpoly::logLike1D(nullptr, nullptr, len, 0, name)));
            EXPECT_EQ(capturedPrints().calls, 1);
            EXPECT_EQ(capturedPrints().text, unknownModelMessage);

            pwpoly_test::resetCapturedPrints();
            EXPECT_TRUE(sameDouble(0.0, pwpoly::logLike2D(nullptr, nullptr, len, 2, 0, 0, name)));
            EXPECT_EQ(capturedPrints().calls, 1);
            EXPECT_EQ(capturedPrints().text, unknownModelMessage);

            pwpoly_test::resetCapturedPrints();
            EXPECT_TRUE(
                sameDouble(0.0, pwpoly::logLike3D(nullptr, nullptr, 2, len, 2, 0, 0, 0, name)));
            EXPECT_EQ(capturedPrints().calls, 1);
            EXPECT_EQ(capturedPrints().text, unknownModelMessage);
        }
    }
}

struct ModCase {
    const char *why;
    double dividend, divisor, expected;
};

TEST(Mod, IsTheFlooredRemainderThroughTheRoundedQuotient) {
    const std::vector<ModCase> cases = {
        {"positive operands", 7, 2, 1},
        {"negative dividend takes the divisor's sign", -7, 2, 1},
        {"negative divisor", 7, -2, -1},
        {"fractional dividend", 5.5, 2, 1.5},
        {"zero result keeps the sign of a negative divisor", 4, -2, -0.0},
        {"zero result under a positive divisor", 4, 2, 0.0},
        {"quotient of 2^52 or more has no fraction", 1e20, 3, 0.0},
        {"zero divisor", 5, 0, nan},
        {"negative zero divisor", 5, -0.0, nan},
        {"negative dividend, zero divisor", -5, 0, nan},
        {"zero over zero", 0, 0, nan},
        {"infinite dividend", inf, 2, nan},
        {"negative infinite dividend", -inf, 3, nan},
        {"infinite divisor", 2, inf, nan},
        {"negative infinite divisor", 2, -inf, nan},
        {"NaN dividend", nan, 2, nan},
        {"NaN divisor", 2, nan, nan},
    };
    for (const ModCase &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_TRUE(sameDouble(c.expected, pwpoly::mod(c.dividend, c.divisor)));
    }
}

TEST(Mod, RoundedQuotientLeavesZeroPointThreeModZeroPointOneJustBelowTheDivisor) {
    // 0.3 / 0.1 rounds to just below 3, so the remainder is nearly a whole
    // divisor rather than the 0 of exact arithmetic.
    const double r = pwpoly::mod(0.3, 0.1);
    EXPECT_LT(r, 0.1);
    EXPECT_GT(r, 0.1 - 1e-15);
}

}  // namespace
