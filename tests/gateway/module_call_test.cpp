// The MEX module (pwPolyDensity.mexa64, or .mexw32 under Wine) called through
// the stand-in host, as a host calls it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "call_defaults.h"
#include "mex.h"
#include "pwpolydensity.h"
#include "loaded_module.h"
#include "standin_harness.h"
#include "straightforward_fits.h"

namespace {

using namespace pwpoly::standin;

const double nan = std::numeric_limits<double>::quiet_NaN();

class ModuleCall : public LoadedModuleTest<ModuleCall> {
public:
    static const char *moduleFile() { return PWPOLY_MODULE_FILE; }
};

std::vector<double> sample(int n) { return moduleSample(n); }

// computeDensity called directly, into a buffer the estimator must overwrite.
std::vector<double> reference(const std::vector<double> &data, int nBins, double penalty,
                              int maxPolyOrder) {
    std::vector<double> out(static_cast<std::size_t>(nBins > 0 ? nBins : 0), -12345.0);
    computeDensity(data.data(), static_cast<int>(data.size()), out.data(), nBins, penalty,
                   maxPolyOrder);
    return out;
}

bool sameBits(const std::vector<double> &a, const std::vector<double> &b) {
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

ArrayPtr emptyArray() { return makeDoubleArray({0, 0}, {}); }

std::vector<const mxArray *> pointers(const std::vector<ArrayPtr> &arrays) {
    std::vector<const mxArray *> result;
    for (const ArrayPtr &array : arrays) result.push_back(array.get());
    return result;
}

struct ErrorCase {
    const char *why;
    std::function<std::vector<ArrayPtr>()> inputs;
    const char *message;
};

std::vector<ArrayPtr> list(ArrayPtr a) {
    std::vector<ArrayPtr> v;
    v.push_back(std::move(a));
    return v;
}
template <typename... Rest>
std::vector<ArrayPtr> list(ArrayPtr a, Rest... rest) {
    std::vector<ArrayPtr> v = list(std::move(rest)...);
    v.insert(v.begin(), std::move(a));
    return v;
}

TEST_F(ModuleCall, FailedTestsEndTheCallWithTheirMessageAndCreateNothing) {
    const std::vector<ErrorCase> cases = {
        {"no input", [] { return std::vector<ArrayPtr>{}; },
         "There is at least 1 input parameter required!"},
        {"five inputs",
         [] {
             return list(makeColumn({0.5}), makeScalar(1), makeScalar(1), makeScalar(1),
                         makeScalar(1));
         },
         "There are at most 4 input parameters allowed!"},
        {"3-by-4",
         [] {
             return list(makeDoubleArray({3, 4}, std::vector<double>(12, 0.5)));
         },
         "The input array cannot have more than one dimension."},
        {"2-by-3-by-4",
         [] {
             return list(makeDoubleArray({2, 3, 4}, std::vector<double>(24, 0.5)));
         },
         "The input array cannot have more than one dimension."},
        {"0-by-0", [] { return list(emptyArray()); },
         "The input array cannot have more than one dimension."},
        {"negative penalty",
         [] { return list(makeColumn(sample(20)), emptyArray(), makeScalar(-0.25)); },
         "The penalty must be positive."},
        {"0-by-1 sample, default penalty -Inf",
         [] {
             return list(makeDoubleArray({0, 1}, {}));
         },
         "The penalty must be positive."},
        {"int32 data",
         [] {
             return list(makeArray(ArrayClass::Int32, false, false, {5, 1}));
         },
         "Input 1 (data) must be a real, full (not sparse) double array."},
        {"single data",
         [] {
             return list(makeArray(ArrayClass::Single, false, false, {5, 1}));
         },
         "Input 1 (data) must be a real, full (not sparse) double array."},
        {"logical data",
         [] {
             return list(makeArray(ArrayClass::Logical, false, false, {1, 5}));
         },
         "Input 1 (data) must be a real, full (not sparse) double array."},
        {"char data",
         [] {
             return list(makeArray(ArrayClass::Char, false, false, {1, 5}));
         },
         "Input 1 (data) must be a real, full (not sparse) double array."},
        {"complex data",
         [] {
             return list(makeArray(ArrayClass::Double, true, false, {5, 1}));
         },
         "Input 1 (data) must be a real, full (not sparse) double array."},
        {"sparse data",
         [] {
             return list(makeArray(ArrayClass::Double, false, true, {5, 1}));
         },
         "Input 1 (data) must be a real, full (not sparse) double array."},
        {"int32 nBins",
         [] {
             return list(makeColumn(sample(20)),
                         makeArray(ArrayClass::Int32, false, false, {1, 1}));
         },
         "Input 2 (nBins) must be a real, full (not sparse) double array."},
        {"complex penalty",
         [] {
             return list(makeColumn(sample(20)), emptyArray(),
                         makeArray(ArrayClass::Double, true, false, {1, 1}));
         },
         "Input 3 (penalty) must be a real, full (not sparse) double array."},
        {"sparse maxPolyOrder",
         [] {
             return list(makeColumn(sample(20)), emptyArray(), emptyArray(),
                         makeArray(ArrayClass::Double, false, true, {1, 1}));
         },
         "Input 4 (maxPolyOrder) must be a real, full (not sparse) double array."},
        {"NaN nBins", [] { return list(makeColumn(sample(20)), makeScalar(nan)); },
         "Input 2 (nBins) must not be NaN or infinite and must truncate toward zero to a 32-bit "
         "integer (-2147483648 to 2147483647)."},
        {"maxPolyOrder 2^31",
         [] {
             return list(makeColumn(sample(20)), emptyArray(), emptyArray(),
                         makeScalar(2147483648.0));
         },
         "Input 4 (maxPolyOrder) must be Inf (no limit) or a number that truncates toward zero to "
         "a 32-bit integer (-2147483648 to 2147483647); NaN is not allowed."},
    };
    for (const ErrorCase &c : cases) {
        const std::vector<ArrayPtr> inputs = c.inputs();
        const CallResult result = call(1, pointers(inputs));
        EXPECT_TRUE(result.failed) << c.why;
        EXPECT_EQ(result.error, c.message) << c.why;
        EXPECT_EQ(result.arraysCreated, 0u) << c.why << ": nothing is created before a test fails";
    }
}

TEST_F(ModuleCall, NegativeNBinsIsRejectedByTheHostsArrayCreation) {
    for (double nBins : {-1.0, -3.7, -2147483648.0}) {
        const std::vector<ArrayPtr> inputs = list(makeColumn(sample(50)), makeScalar(nBins));
        const CallResult result = call(1, pointers(inputs));
        EXPECT_TRUE(result.failed) << nBins;
        EXPECT_EQ(result.error, "mxCreateDoubleMatrix: negative dimension sizes are not allowed")
            << nBins;
        EXPECT_EQ(result.arraysCreated, 0u);
    }
}

TEST_F(ModuleCall, HugeNBinsIsRejectedByTheHostsArraySizeLimit) {
    const std::vector<ArrayPtr> inputs = list(makeColumn(sample(50)), makeScalar(2147483647.0));
    const CallResult result = call(1, pointers(inputs));
    EXPECT_TRUE(result.failed);
    EXPECT_EQ(result.error.rfind("mxCreateDoubleMatrix: out of memory", 0), 0u) << result.error;
}

struct ValueCase {
    const char *why;
    std::vector<double> data;
    std::vector<mwSize> dims;                            // empty: a column
    std::optional<double> nBins, penalty, maxPolyOrder;  // absent: [] if a later one is given
    int refBins;
    double refPenalty;
    int refOrder;
};

TEST_F(ModuleCall, OutputEqualsComputeDensityAndTheStraightforwardFormBitForBit) {
    const std::vector<double> s200 = sample(200), s37 = sample(37);
    const std::nullopt_t absent = std::nullopt;
    const std::vector<ValueCase> cases = {
        {"defaults, 200 observations",
         s200,
         {},
         absent,
         absent,
         absent,
         128,
         0.5 * std::log(200.0),
         200},
        {"defaults as a row",
         s200,
         {1, 200},
         absent,
         absent,
         absent,
         128,
         0.5 * std::log(200.0),
         200},
        {"1-by-100-by-2 array",
         s200,
         {1, 100, 2},
         absent,
         absent,
         absent,
         128,
         0.5 * std::log(200.0),
         200},
        {"nBins 10.9 truncated", s200, {}, 10.9, absent, absent, 10, 0.5 * std::log(200.0), 200},
        {"penalty 0 and order 3", s200, {}, 64, 0.0, 3.0, 64, 0.0, 3},
        {"order Inf: no limit", s37, {}, 16, 1.0, HUGE_VAL, 16, 1.0, 2147483647},
        {"order -2.5: order 1 only", s37, {}, 8, absent, -2.5, 8, 0.5 * std::log(37.0), -2},
        {"NaN penalty passes", s37, {}, 8, nan, absent, 8, nan, 37},
        {"one observation", {0.25}, {}, absent, absent, absent, 1, 0.0, 1},
    };
    for (const ValueCase &c : cases) {
        std::vector<ArrayPtr> inputs;
        inputs.push_back(c.dims.empty() ? makeColumn(c.data) : makeDoubleArray(c.dims, c.data));
        const std::optional<double> given[3] = {c.nBins, c.penalty, c.maxPolyOrder};
        int last = 0;
        for (int i = 0; i < 3; ++i)
            if (given[i]) last = i + 1;
        for (int i = 0; i < last; ++i)
            inputs.push_back(given[i] ? makeScalar(*given[i]) : emptyArray());
        const CallResult result = call(1, pointers(inputs));
        ASSERT_FALSE(result.failed) << c.why << ": " << result.error;
        const std::vector<double> expected = reference(c.data, c.refBins, c.refPenalty, c.refOrder);
        EXPECT_EQ(sizesOf(result.outputs[0].get()), (std::vector<mwSize>{c.refBins, 1})) << c.why;
        EXPECT_TRUE(sameBits(valuesOf(result.outputs[0].get()), expected)) << c.why;
        // The straightforward form, built by this build's compiler for this
        // build's target: the module's fast fits give its bits.
        std::vector<double> straightforward(static_cast<std::size_t>(c.refBins));
        pwpoly::oracle::computeDensity(c.data.data(), static_cast<int>(c.data.size()),
                                       straightforward.data(), c.refBins, c.refPenalty, c.refOrder);
        EXPECT_TRUE(sameBits(valuesOf(result.outputs[0].get()), straightforward)) << c.why;
    }
}

// Samples of every kind the estimator meets: spread, clustered, tied,
// lumped at the ends; from a fixed generator so every build sees the same.
std::vector<double> generatedSample(int n, int kind, unsigned seed) {
    std::vector<double> values(static_cast<std::size_t>(n));
    unsigned state = seed * 2654435761u + 1u;
    auto uniform = [&state] {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) / 16777216.0;
    };
    for (double &v : values) {
        const double u = uniform();
        switch (kind) {
            case 0:
                v = u;
                break;
            case 1:
                v = 0.3 + 0.05 * (u - 0.5) * (uniform() + 0.2);
                break;
            case 2:
                v = std::floor(u * 8) / 8;
                break;
            default:
                v = u < 0.5 ? u * u * u : 1 - u * u * u;
                break;
        }
    }
    std::sort(values.begin(), values.end());
    return values;
}

TEST_F(ModuleCall, GeneratedCallsGiveTheBitsOfTheStraightforwardForm) {
    struct Options {
        std::optional<double> nBins, penalty, maxPolyOrder;
    };
    const std::nullopt_t absent = std::nullopt;
    const Options options[] = {{absent, absent, absent}, {100, absent, absent},
                               {absent, 0.0, absent},    {64, 2.5, 3},
                               {16, 0.1, HUGE_VAL},      {absent, absent, 1}};
    for (int n : {1, 2, 3, 7, 33, 100, 300}) {
        for (int kind = 0; kind < 4; ++kind) {
            const std::vector<double> data = generatedSample(n, kind, 131u * n + kind);
            for (const Options &o : options) {
                const int nBins = o.nBins ? static_cast<int>(*o.nBins) : pwpoly::defaultBinCount(n);
                const double penalty = o.penalty ? *o.penalty : pwpoly::defaultPenalty(n);
                const int order = !o.maxPolyOrder               ? pwpoly::defaultMaxPolyOrder(n)
                                  : std::isinf(*o.maxPolyOrder) ? 2147483647
                                                                : static_cast<int>(*o.maxPolyOrder);
                std::vector<ArrayPtr> inputs;
                inputs.push_back(makeColumn(data));
                const std::optional<double> given[3] = {o.nBins, o.penalty, o.maxPolyOrder};
                int last = 0;
                for (int i = 0; i < 3; ++i)
                    if (given[i]) last = i + 1;
                for (int i = 0; i < last; ++i)
                    inputs.push_back(given[i] ? makeScalar(*given[i]) : emptyArray());
                const CallResult result = call(1, pointers(inputs));
                ASSERT_FALSE(result.failed) << n << "/" << kind << ": " << result.error;
                std::vector<double> expected(static_cast<std::size_t>(nBins));
                pwpoly::oracle::computeDensity(data.data(), n, expected.data(), nBins, penalty,
                                               order);
                EXPECT_TRUE(sameBits(valuesOf(result.outputs[0].get()), expected))
                    << "n " << n << ", kind " << kind << ", nBins " << nBins << ", penalty "
                    << penalty << ", maxPolyOrder " << order;
            }
        }
    }
}

TEST_F(ModuleCall, OneObservationGivesTheSingleValueOne) {
    const std::vector<ArrayPtr> inputs = list(makeScalar(0.7));
    const CallResult result = call(1, pointers(inputs));
    ASSERT_FALSE(result.failed) << result.error;
    EXPECT_EQ(valuesOf(result.outputs[0].get()), std::vector<double>{1.0});
}

TEST_F(ModuleCall, EmptyColumnResultsAndAllNaNForAnEmptySample) {
    {
        const std::vector<ArrayPtr> inputs = list(makeColumn(sample(30)), makeScalar(0));
        const CallResult result = call(1, pointers(inputs));
        ASSERT_FALSE(result.failed) << result.error;
        EXPECT_EQ(sizesOf(result.outputs[0].get()), (std::vector<mwSize>{0, 1}));
    }
    {
        const std::vector<ArrayPtr> inputs =
            list(makeDoubleArray({0, 1}, {}), emptyArray(), makeScalar(1.0));
        const CallResult result = call(1, pointers(inputs));
        ASSERT_FALSE(result.failed) << result.error;
        EXPECT_EQ(sizesOf(result.outputs[0].get()), (std::vector<mwSize>{0, 1}));
    }
    {
        const std::vector<ArrayPtr> inputs =
            list(makeDoubleArray({0, 1}, {}), makeScalar(3), makeScalar(1.0));
        const CallResult result = call(1, pointers(inputs));
        ASSERT_FALSE(result.failed) << result.error;
        const std::vector<double> out = valuesOf(result.outputs[0].get());
        ASSERT_EQ(out.size(), 3u);
        for (double v : out) EXPECT_TRUE(std::isnan(v));
    }
}

TEST_F(ModuleCall, EmptyOrRowlessOptionalInputsSelectTheDefaults) {
    const std::vector<double> data = sample(150);
    const std::vector<double> expected = reference(data, 128, 0.5 * std::log(150.0), 150);
    const std::vector<std::vector<mwSize>> blanks = {{0, 0}, {1, 0}, {0, 3}, {0, 1}};
    for (const std::vector<mwSize> &blank : blanks) {
        const std::vector<ArrayPtr> inputs =
            list(makeColumn(data), makeDoubleArray(blank, {}), makeDoubleArray(blank, {}),
                 makeDoubleArray(blank, {}));
        const CallResult result = call(1, pointers(inputs));
        ASSERT_FALSE(result.failed) << result.error;
        EXPECT_TRUE(sameBits(valuesOf(result.outputs[0].get()), expected))
            << blank[0] << "-by-" << blank[1];
    }
}

TEST_F(ModuleCall, NoRequestedOutputStillFillsSlotZero) {
    const std::vector<double> data = sample(100);
    const std::vector<ArrayPtr> inputs = list(makeColumn(data));
    const CallResult result = call(0, pointers(inputs));
    ASSERT_FALSE(result.failed) << result.error;
    ASSERT_EQ(result.outputs.size(), 1u);
    ASSERT_NE(result.outputs[0], nullptr);
    EXPECT_EQ(result.arraysCreated, 1u);
    EXPECT_TRUE(sameBits(valuesOf(result.outputs[0].get()),
                         reference(data, 64, 0.5 * std::log(100.0), 100)));
}

TEST_F(ModuleCall, OnlySlotZeroIsWrittenWhenMoreOutputsAreRequested) {
    const std::vector<ArrayPtr> inputs = list(makeColumn(sample(100)));
    const CallResult result = call(3, pointers(inputs));
    ASSERT_FALSE(result.failed) << result.error;
    ASSERT_EQ(result.outputs.size(), 3u);
    EXPECT_NE(result.outputs[0], nullptr);
    EXPECT_EQ(result.outputs[1], nullptr);
    EXPECT_EQ(result.outputs[2], nullptr);
}

TEST_F(ModuleCall, InputsAreLeftUnchanged) {
    const std::vector<double> data = sample(257);
    std::vector<ArrayPtr> inputs =
        list(makeColumn(data), makeScalar(10.9), makeScalar(0.75), makeScalar(4.5));
    const CallResult result = call(1, pointers(inputs));
    ASSERT_FALSE(result.failed) << result.error;
    EXPECT_TRUE(sameBits(valuesOf(inputs[0].get()), data));
    EXPECT_TRUE(sameBits(valuesOf(inputs[1].get()), {10.9}));
    EXPECT_TRUE(sameBits(valuesOf(inputs[2].get()), {0.75}));
    EXPECT_TRUE(sameBits(valuesOf(inputs[3].get()), {4.5}));
}

#if PWPOLY_MODULE_HAS_MEX_VERSION
TEST_F(ModuleCall, MexVersionAnswersMatlabR14Native) {
    ASSERT_NE(module.mexVersion, nullptr);
    EXPECT_STREQ(module.mexVersion(), "MATLAB R14 native");
}
#endif

// The stand-in host itself: its error operation ends the call where the host
// made it, and nothing after it in the caller runs.
bool ranPastTheError = false;
void entryThatFailsHalfway(int, mxArray *[], int, const mxArray *[]) {
    mexErrMsgTxt("stopped here");
    ranPastTheError = true;
}

TEST(StandinHost, ErrorOperationEndsTheCallWithoutReturningIntoTheCaller) {
    for (int call = 0; call < 3; ++call) {  // and the host takes calls after it
        ranPastTheError = false;
        mxArray *slots[1] = {nullptr};
        beginModuleCall();
        EXPECT_FALSE(runModuleEntry(entryThatFailsHalfway, 1, slots, 0, nullptr));
        EXPECT_EQ(finishModuleCall(nullptr, 0), 0u);
        EXPECT_STREQ(callErrorMessage(), "stopped here");
        EXPECT_FALSE(ranPastTheError);
    }
}

}  // namespace
