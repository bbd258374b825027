// The gateway's own logic on plain values, without any host.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "gateway_logic.h"
#include "pwpolydensity.h"

namespace {

using pwpoly::GatewayCall;
using pwpoly::HostCount;
using pwpoly::InputFacts;

const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

// Facts of a real double array of the given sizes whose first element is first.
InputFacts doubles(std::vector<HostCount> dims, double first = 0.5) {
    InputFacts facts{};
    facts.realDouble = true;
    facts.firstValue = first;
    facts.nDims = static_cast<HostCount>(dims.size());
    facts.size0 = dims[0];
    facts.size1 = dims[1];
    facts.nElements = 1;
    for (HostCount size : dims) facts.nElements *= size;
    facts.nColumns = 1;
    for (std::size_t i = 1; i < dims.size(); ++i) facts.nColumns *= dims[i];
    return facts;
}
InputFacts scalar(double value) { return doubles({1, 1}, value); }
InputFacts column(HostCount n) { return doubles({n, 1}); }
InputFacts empty() { return doubles({0, 0}); }
InputFacts notDouble(std::vector<HostCount> dims) {
    InputFacts facts = doubles(dims);
    facts.realDouble = false;
    return facts;
}

GatewayCall check(const std::vector<InputFacts> &inputs) {
    return pwpoly::checkCall(static_cast<int>(inputs.size()), inputs.data());
}

std::string messageOf(const GatewayCall &call) { return call.error ? call.error : "(accepted)"; }

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

struct RejectedCase {
    const char *why;
    std::vector<InputFacts> inputs;
    const char *message;
};

TEST(GatewayLogic, FixedMessagesComeVerbatimInTheOrderOfTheTests) {
    const char *tooMany = "There are at most 4 input parameters allowed!";
    const char *tooFew = "There is at least 1 input parameter required!";
    const char *shape = "The input array cannot have more than one dimension.";
    const char *penalty = "The penalty must be positive.";
    const std::vector<RejectedCase> cases = {
        {"five inputs, even with a bad first one",
         {doubles({3, 4}), scalar(1), scalar(-1), scalar(1), scalar(1)},
         tooMany},
        {"no input", {}, tooFew},
        {"a 3-by-4 matrix", {doubles({3, 4})}, shape},
        {"a 2-by-3-by-4 array", {doubles({2, 3, 4})}, shape},
        {"an empty 0-by-0 array", {doubles({0, 0})}, shape},
        {"a matrix and a negative penalty: the shape is tested first",
         {doubles({3, 4}), empty(), scalar(-1)},
         shape},
        {"a negative penalty", {column(10), empty(), scalar(-1)}, penalty},
        {"a tiny negative penalty", {column(10), empty(), scalar(-1e-300)}, penalty},
        {"a penalty of -Inf", {column(10), empty(), scalar(-inf)}, penalty},
        {"a 0-by-1 sample without penalty: default ln 0 / 2 = -Inf", {column(0)}, penalty},
        {"a negative penalty before a maxPolyOrder that is NaN",
         {column(10), scalar(4), scalar(-2), scalar(nan)},
         penalty},
    };
    for (const RejectedCase &c : cases) EXPECT_EQ(messageOf(check(c.inputs)), c.message) << c.why;
}

TEST(GatewayLogic, InputCountIsTestedBeforeAnyInputIsLookedAt) {
    // Null input facts: reading them would crash.
    EXPECT_STREQ(pwpoly::checkCall(5, nullptr).error, pwpoly::tooManyInputsMessage);
    EXPECT_STREQ(pwpoly::checkCall(INT_MAX, nullptr).error, pwpoly::tooManyInputsMessage);
    EXPECT_STREQ(pwpoly::checkCall(0, nullptr).error, pwpoly::tooFewInputsMessage);
    EXPECT_STREQ(pwpoly::checkCall(-1, nullptr).error, pwpoly::tooFewInputsMessage);
}

struct DefaultsCase {
    HostCount nData;
    int nBins;
    int maxPolyOrder;
};

TEST(GatewayLogic, DefaultsFollowTheSampleSize) {
    // The largest power of two not above nData; penalty 0.5 ln nData; order nData.
    const std::vector<DefaultsCase> cases = {
        {1, 1, 1}, {2, 2, 2}, {3, 2, 3}, {1000, 512, 1000}, {1023, 512, 1023}, {1024, 1024, 1024}};
    for (const DefaultsCase &c : cases) {
        const GatewayCall call = check({column(c.nData)});
        ASSERT_EQ(call.error, nullptr) << c.nData;
        EXPECT_EQ(call.nData, c.nData);
        EXPECT_EQ(call.nBins, c.nBins) << c.nData;
        EXPECT_TRUE(sameBits(call.penalty, std::log(static_cast<double>(c.nData)) * 0.5))
            << c.nData;
        EXPECT_EQ(call.maxPolyOrder, c.maxPolyOrder) << c.nData;
    }
    EXPECT_TRUE(sameBits(check({column(1)}).penalty, 0.0)) << "one observation: penalty +0 passes";
}

TEST(GatewayLogic, EmptySampleWithPenaltyGetsZeroBinsAndZeroOrder) {
    const GatewayCall call = check({column(0), empty(), scalar(1.5)});
    ASSERT_EQ(call.error, nullptr);
    EXPECT_EQ(call.nData, 0);
    EXPECT_EQ(call.nBins, 0);
    EXPECT_EQ(call.penalty, 1.5);
    EXPECT_EQ(call.maxPolyOrder, 0);
}

struct TruncationCase {
    double given;
    int expected;
};

TEST(GatewayLogic, NBinsAndMaxPolyOrderAreTruncatedTowardZero) {
    const std::vector<TruncationCase> cases = {{10.9, 10},
                                               {-0.5, 0},
                                               {-10.9, -10},
                                               {0.0, 0},
                                               {-0.0, 0},
                                               {1e-300, 0},
                                               {7.0, 7},
                                               {2147483647.0, INT_MAX},
                                               {2147483647.9, INT_MAX},
                                               {-2147483648.0, INT_MIN},
                                               {-2147483648.9, INT_MIN}};
    for (const TruncationCase &c : cases) {
        const GatewayCall bins = check({column(10), scalar(c.given)});
        ASSERT_EQ(bins.error, nullptr) << c.given;
        EXPECT_EQ(bins.nBins, c.expected) << c.given;
        const GatewayCall order = check({column(10), empty(), empty(), scalar(c.given)});
        ASSERT_EQ(order.error, nullptr) << c.given;
        EXPECT_EQ(order.maxPolyOrder, c.expected) << c.given;
    }
}

TEST(GatewayLogic, InfiniteMaxPolyOrderMeansNoLimit) {
    EXPECT_EQ(check({column(10), empty(), empty(), scalar(inf)}).maxPolyOrder, INT_MAX);
}

TEST(GatewayLogic, CountsThatAreNaNOrOutsideThe32BitRangeAreRejected) {
    for (double bad : {nan, inf, -inf, 2147483648.0, -2147483649.0, 1e300}) {
        EXPECT_STREQ(check({column(10), scalar(bad)}).error, pwpoly::nBinsOutOfRangeMessage) << bad;
    }
    for (double bad : {nan, -inf, 2147483648.0, -2147483649.0, -1e300}) {
        EXPECT_STREQ(check({column(10), empty(), empty(), scalar(bad)}).error,
                     pwpoly::maxPolyOrderOutOfRangeMessage)
            << bad;
    }
}

TEST(GatewayLogic, PenaltyOfZeroNegativeZeroNaNOrInfinityIsAccepted) {
    for (double given : {0.0, -0.0, nan, inf, 1e-300}) {
        const GatewayCall call = check({column(10), empty(), scalar(given)});
        ASSERT_EQ(call.error, nullptr) << given;
        EXPECT_TRUE(sameBits(call.penalty, given)) << given << " is handed on unchanged";
    }
}

TEST(GatewayLogic, EmptyOptionalInputsKeepTheirDefaults) {
    const GatewayCall defaults = check({column(1000)});
    struct Case {
        const char *why;
        InputFacts blank;
    };
    // 0-by-3 has columns but no first element: it counts as absent too.
    const std::vector<Case> blanks = {{"0-by-0", empty()},
                                      {"1-by-0", doubles({1, 0})},
                                      {"0-by-3", doubles({0, 3})},
                                      {"0-by-1", doubles({0, 1})},
                                      {"1-by-0-by-2", doubles({1, 0, 2})},
                                      {"an empty char array", notDouble({0, 0})}};
    for (const Case &c : blanks) {
        const GatewayCall call = check({column(1000), c.blank, c.blank, c.blank});
        ASSERT_EQ(call.error, nullptr) << c.why;
        EXPECT_EQ(call.nBins, defaults.nBins) << c.why;
        EXPECT_TRUE(sameBits(call.penalty, defaults.penalty)) << c.why;
        EXPECT_EQ(call.maxPolyOrder, defaults.maxPolyOrder) << c.why;
    }
    const GatewayCall laterGiven = check({column(1000), empty(), scalar(2.0)});
    ASSERT_EQ(laterGiven.error, nullptr);
    EXPECT_EQ(laterGiven.nBins, 512) << "empty nBins, given penalty";
    EXPECT_EQ(laterGiven.penalty, 2.0);
}

TEST(GatewayLogic, OnlyTheFirstElementOfAnOptionalInputIsTaken) {
    InputFacts longBins = doubles({1, 3}, 16.0);
    const GatewayCall call = check({column(100), longBins});
    ASSERT_EQ(call.error, nullptr);
    EXPECT_EQ(call.nBins, 16);
}

struct ShapeCase {
    const char *why;
    InputFacts data;
    int nData;
};

TEST(GatewayLogic, VectorsScalarsAndArraysWithASingletonLeadingSizeAreAccepted) {
    InputFacts oneDimensional = doubles({7, 5});
    oneDimensional.nDims = 1;  // sizes are read only for two or more dimensions
    oneDimensional.nElements = 7;
    const std::vector<ShapeCase> cases = {{"row", doubles({1, 5}), 5},
                                          {"column", doubles({5, 1}), 5},
                                          {"scalar", doubles({1, 1}), 1},
                                          {"1-by-5-by-2", doubles({1, 5, 2}), 10},
                                          {"5-by-1-by-2", doubles({5, 1, 2}), 10},
                                          {"0-by-1", doubles({0, 1}), 0},
                                          {"1-by-0", doubles({1, 0}), 0},
                                          {"one reported dimension", oneDimensional, 7}};
    for (const ShapeCase &c : cases) {
        const GatewayCall call = check({c.data, empty(), scalar(1.0)});
        ASSERT_EQ(call.error, nullptr) << c.why << ": " << messageOf(call);
        EXPECT_EQ(call.nData, c.nData) << c.why;
    }
}

TEST(GatewayLogic, InputsThatAreNotRealDoubleArraysAreRejectedByName) {
    const std::vector<RejectedCase> cases = {
        {"data", {notDouble({5, 1})}, pwpoly::dataNotRealDoubleMessage},
        {"data, tested before its shape", {notDouble({3, 4})}, pwpoly::dataNotRealDoubleMessage},
        {"nBins", {column(5), notDouble({1, 1})}, pwpoly::nBinsNotRealDoubleMessage},
        {"nBins, tested before the penalty test",
         {column(5), notDouble({1, 1}), scalar(-1)},
         pwpoly::nBinsNotRealDoubleMessage},
        {"penalty", {column(5), empty(), notDouble({1, 1})}, pwpoly::penaltyNotRealDoubleMessage},
        {"maxPolyOrder",
         {column(5), empty(), scalar(1), notDouble({1, 1})},
         pwpoly::maxPolyOrderNotRealDoubleMessage},
    };
    for (const RejectedCase &c : cases) EXPECT_EQ(messageOf(check(c.inputs)), c.message) << c.why;
    EXPECT_NE(std::string(pwpoly::nBinsNotRealDoubleMessage).find("Input 2 (nBins)"),
              std::string::npos);
}

TEST(GatewayLogic, SamplesBeyondA32BitCountAreRejected) {
    const GatewayCall largest = check({column(INT_MAX)});
    ASSERT_EQ(largest.error, nullptr);
    EXPECT_EQ(largest.nData, INT_MAX);
    for (HostCount n : {HostCount(INT_MAX) + 1, HostCount(1) << 40, HostCount(-1)})
        EXPECT_STREQ(check({column(n)}).error, pwpoly::dataTooLongMessage) << n;
    // 65536-by-1-by-65536: 2^32 elements, which a 32-bit count would wrap to 0.
    EXPECT_STREQ(check({doubles({65536, 1, 65536})}).error, pwpoly::dataTooLongMessage);
}

TEST(GatewayLogic, HostSizesWidenWithoutLosingTheirRange) {
    EXPECT_EQ(pwpoly::widenHostSize(std::int32_t(-5)), -5);
    EXPECT_EQ(pwpoly::widenHostSize(std::int64_t(1) << 40), HostCount(1) << 40);
    EXPECT_EQ(pwpoly::widenHostSize(std::uint64_t(1) << 33), HostCount(1) << 33);
    EXPECT_EQ(pwpoly::widenHostSize(std::numeric_limits<std::uint64_t>::max()),
              std::numeric_limits<HostCount>::max());
}

TEST(GatewayLogic, EstimatorFailuresBecomeClearMessages) {
    EXPECT_STREQ(pwpoly::estimatorFailureMessage(PWPOLY_OUT_OF_MEMORY),
                 "Out of memory while computing the density estimate.");
    EXPECT_STREQ(pwpoly::estimatorFailureMessage(PWPOLY_INTERNAL_ERROR),
                 "Internal error in the density estimator.");
}

}  // namespace
