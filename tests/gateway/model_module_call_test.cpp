// The module pwPolyDensityModel (.mexa64, or .mexw32 under Wine) called
// through the stand-in host, as a host calls it: its results against the C
// model for the same text, and its errors with their identifiers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "mex.h"
#include "pwpolydensity_model.h"
#include "loaded_module.h"
#include "standin_harness.h"

namespace {

using namespace pwpoly::standin;

// Sends commands to a loaded module and checks the answers against the C model interface, or
// against an expected message and identifier. The fixture loads the module once for the suite, so
// the tests share one instance and a failed call must leave it usable for the next. Each test
// begins with fitThroughModule, whose text then carries the model into later commands. Input
// arrays stay in a vector of ArrayPtr while pointers() lends them to call(), and the outputs are
// read back through sizesOf and valuesOf.
class ModelModuleCall : public LoadedModuleTest<ModelModuleCall> {
public:
    static const char *moduleFile() { return PWPOLY_MODEL_MODULE_FILE; }
};

std::vector<double> sample(int n) { return moduleSample(n); }

// The result borrows the arrays, so the vector passed in must outlive the call that uses the
// pointers.
std::vector<const mxArray *> pointers(const std::vector<ArrayPtr> &arrays) {
    std::vector<const mxArray *> result;
    for (const ArrayPtr &array : arrays) result.push_back(array.get());
    return result;
}

// Comparing bytes lets a NaN match a NaN with the same bits, which == would refuse, and tells 0
// from -0. The empty check keeps memcmp from being handed the null pointer that an empty vector
// may return from data().
bool sameBits(const std::vector<double> &a, const std::vector<double> &b) {
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

// The C model's text for the same fit.
std::string libraryText(const std::vector<double> &data, int nBins, double penalty, int order,
                        int shifts, double lo, double hi) {
    pwpolyModel *model = nullptr;
    // EXPECT is used because a function that returns a value cannot contain a fatal ASSERT.
    EXPECT_EQ(pwpolyModelFit(data.data(), static_cast<int>(data.size()), nBins, penalty, order,
                             shifts, lo, hi, &model, nullptr, 0),
              PWPOLY_OK);
    // The first call, with no buffer, only asks for the length. One character is added for the
    // terminator, the second call fills the buffer, and pop_back drops the terminator so that the
    // string compares equal to the module's text.
    std::string text(pwpolyModelSaveText(model, nullptr, 0) + 1, '\0');
    pwpolyModelSaveText(model, &text[0], text.size());
    text.pop_back();
    pwpolyModelFree(model);
    return text;
}

// Fits with 64 bins, penalty 1.5, order 9, 2 shifts and support -3 to 5, in the argument order of
// libraryText. The tests below rely on these numbers. A failed call is recorded and gives an empty
// string, so outputs[0] is not read then.
std::string fitThroughModule(const std::vector<double> &data) {
    std::vector<ArrayPtr> inputs;
    inputs.push_back(makeText("fit"));
    inputs.push_back(makeColumn(data));
    for (double v : {64.0, 1.5, 9.0, 2.0, -3.0, 5.0}) inputs.push_back(makeScalar(v));
    CallResult result = ModelModuleCall::call(1, pointers(inputs));
    EXPECT_FALSE(result.failed) << result.error;
    return result.failed ? std::string() : textOf(result.outputs[0].get());
}

TEST_F(ModelModuleCall, FitGivesTheLibrarysTextAndEvalItsBits) {
    const std::vector<double> data = sample(300);
    const std::string text = fitThroughModule(data);
    EXPECT_EQ(text, libraryText(data, 64, 1.5, 9, 2, -3.0, 5.0));
    EXPECT_EQ(blocksReleasedAtCallEnd(), 0u) << "the module releases its own host memory";

    // The reference model is loaded from the module's own text, so both sides of the comparisons
    // below start from the same characters.
    pwpolyModel *model = nullptr;
    ASSERT_EQ(pwpolyModelLoadText(text.data(), text.size(), &model, nullptr, 0), PWPOLY_OK);
    // With support -3 to 5, the points lie outside it on both sides, on both ends, just inside the
    // upper end and in the interior, and one is NaN.
    const std::vector<double> points = {-4, -3, -1.25, 0, 0.5, 2, 4.999, 5, 6, std::nan("")};
    const struct {
        const char *name;
        int which;
    } functions[] = {{"pdf", PWPOLY_PDF},
                     {"cdf", PWPOLY_CDF},
                     {"sf", PWPOLY_SF},
                     {"cumhazard", PWPOLY_CUMHAZARD},
                     {"logpdf", PWPOLY_LOGPDF}};
    for (const auto &function : functions) {
        std::vector<ArrayPtr> inputs;
        inputs.push_back(makeText("eval"));
        inputs.push_back(makeText(text));
        inputs.push_back(makeText(function.name));
        // The ten points go in as a 2-by-5 array because the output must take the shape of the
        // points and not become a column.
        inputs.push_back(makeDoubleArray({2, 5}, points));
        const CallResult result = call(1, pointers(inputs));
        ASSERT_FALSE(result.failed) << result.error;
        EXPECT_EQ(sizesOf(result.outputs[0].get()), (std::vector<mwSize>{2, 5})) << function.name;
        std::vector<double> expected(points.size());
        pwpolyModelEvaluate(model, function.which, points.data(), points.size(), expected.data());
        EXPECT_TRUE(sameBits(valuesOf(result.outputs[0].get()), expected)) << function.name;
    }

    std::vector<ArrayPtr> inputs;
    inputs.push_back(makeText("draw"));
    inputs.push_back(makeText(text));
    inputs.push_back(makeScalar(25));
    // The seed 2^53 is the largest the module accepts, and a double holds it exactly, so the
    // integer seed given to the C generator below is the same number.
    inputs.push_back(makeScalar(9007199254740992.0));
    const CallResult draws = call(1, pointers(inputs));
    ASSERT_FALSE(draws.failed) << draws.error;
    pwpolyGenerator generator;
    pwpolyGeneratorSeed(&generator, 9007199254740992ull);
    std::vector<double> expected(25);
    pwpolyModelDraw(model, &generator, expected.size(), expected.data());
    EXPECT_TRUE(sameBits(valuesOf(draws.outputs[0].get()), expected)) << "draws for seed 2^53";
    pwpolyModelFree(model);
}

TEST_F(ModelModuleCall, PiecesListEveryComponentsPieces) {
    const std::string text = fitThroughModule(sample(200));
    std::vector<ArrayPtr> inputs;
    inputs.push_back(makeText("pieces"));
    inputs.push_back(makeText(text));
    const CallResult result = call(4, pointers(inputs));
    ASSERT_FALSE(result.failed) << result.error;
    const std::vector<double> info = valuesOf(result.outputs[2].get());
    // The first seven values repeat the fit: support ends -3 and 5, 200 observations, 64 bins,
    // penalty 1.5, order 9 and 2 shifts.
    EXPECT_EQ(info, (std::vector<double>{-3, 5, 200, 64, 1.5, 9, 2}));
    // The support is 8 wide, so 64 bins are 0.125 wide each; two shifts half a bin apart are 0 and
    // 0.0625, which is 4/64.
    EXPECT_EQ(valuesOf(result.outputs[3].get()), (std::vector<double>{0, 4.0 / 64}));
    const std::vector<mwSize> sizes = sizesOf(result.outputs[0].get());
    ASSERT_EQ(sizes.size(), 2u);
    EXPECT_EQ(sizes[1], 5);
    const std::vector<double> pieces = valuesOf(result.outputs[0].get());
    double orders = 0;
    // Arrays are stored column by column, so the fourth column starts at 3 * rows; with 6 rows it
    // is elements 18 to 23. Its sum must equal the number of elements in the second output.
    for (mwSize i = 0; i < sizes[0]; ++i)
        orders += pieces[static_cast<std::size_t>(3 * sizes[0] + i)];
    EXPECT_EQ(orders, static_cast<double>(mxGetNumberOfElements(result.outputs[1].get())));
}

TEST_F(ModelModuleCall, ErrorsEndTheCallWithTheirIdentifierAndLeaveNothingBehind) {
    const std::string text = fitThroughModule(sample(100));
    struct Case {
        const char *why;
        std::vector<std::string> textInputs;  // as char arrays, in order
        std::vector<double> numbers;          // then these as scalars
        const char *identifier;
        const char *message;
    };
    // The cases rely on the support -3 to 5 of the text fitted above: the atom at -4 is refused
    // for its place, while the one at 0 is inside and is refused for its mass of 1.
    const Case cases[] = {
        {"no input",
         {},
         {},
         "pwPolyDensityModel:badCommand",
         "Input 1 (command) must be 'fit', 'fitwindows', 'mix', 'addatoms', 'cvscores', 'eval', "
         "'integrate', 'draw' or 'pieces'."},
        {"an unknown command",
         {"fitt"},
         {},
         "pwPolyDensityModel:badCommand",
         "Input 1 (command) must be 'fit', 'fitwindows', 'mix', 'addatoms', 'cvscores', 'eval', "
         "'integrate', 'draw' or 'pieces', not 'fitt'."},
        {"fewer observations than folds",
         {"cvscores"},
         {0.5, 8, 3, 5, 1},
         "pwPolyDensityModel:badInput",
         "'cvscores': nData must be at least nFolds."},
        {"an atom outside the support",
         {"addatoms", text},
         {-4, 0.25},
         "pwPolyDensityModel:badInput",
         "Atom 1: an atom must lie inside the support."},
        {"a share that is no number",
         {"mix", text, "x", text, "y"},
         {},
         "pwPolyDensityModel:badInput",
         "Input 3 (share1) must be a real double scalar."},
        {"an atom of all the mass",
         {"addatoms", text},
         {0, 1},
         "pwPolyDensityModel:badInput",
         "Atom 1: an atom's mass must be above 0 and below 1."},
        {"too few inputs",
         {"draw", text},
         {3},
         "pwPolyDensityModel:badCall",
         "'draw' takes 4 inputs: x = pwPolyDensityModel('draw', text, n, seed)"},
        {"an unknown function",
         {"eval", text, "pdfs"},
         {1},
         "pwPolyDensityModel:badFunction",
         "Input 3 (which) must be 'pdf', 'logpdf', 'cdf', 'sf', 'cumhazard', 'ppf' or 'isf', not "
         "'pdfs'."},
        {"a text that is no model",
         {"eval", "pwpolydensity-model 4", "pdf"},
         {1},
         "pwPolyDensityModel:malformedModel",
         "Input 2 (text) is not a model: line 1: unsupported model format version (this library "
         "reads 1, 2 and 3)"},
        {"a fractional count",
         {"draw", text},
         {2.5, 1},
         "pwPolyDensityModel:badInput",
         "Input 3 (n) must be a whole number from 0 to 2147483647."},
        {"a negative seed",
         {"draw", text},
         {2, -1},
         "pwPolyDensityModel:badInput",
         "Input 4 (seed) must be a whole number from 0 to 2^53."},
    };
    // All cases run on the same loaded module, so each one also shows that the error before it did
    // not stop the module from taking calls.
    for (const Case &c : cases) {
        std::vector<ArrayPtr> inputs;
        // Texts always come before numbers, which is why the 'mix' case passes its shares as the
        // texts \"x\" and \"y\".
        for (const std::string &t : c.textInputs) inputs.push_back(makeText(t));
        for (double v : c.numbers) inputs.push_back(makeScalar(v));
        const CallResult result = call(1, pointers(inputs));
        EXPECT_TRUE(result.failed) << c.why;
        EXPECT_EQ(result.error, c.message) << c.why;
        EXPECT_STREQ(callErrorIdentifier(), c.identifier) << c.why;
        EXPECT_EQ(blocksReleasedAtCallEnd(), 0u) << c.why << ": the module released its memory";
    }

    // A malformed text is found after the output was made: the host destroys it.
    std::vector<ArrayPtr> inputs;
    inputs.push_back(makeText("eval"));
    // Half of a valid text starts with a proper header, so the reader gets past the start and
    // fails on what follows.
    inputs.push_back(makeText(text.substr(0, text.size() / 2)));
    inputs.push_back(makeText("cdf"));
    inputs.push_back(makeColumn({0.5, 1}));
    const CallResult result = call(1, pointers(inputs));
    EXPECT_TRUE(result.failed);
    EXPECT_STREQ(callErrorIdentifier(), "pwPolyDensityModel:malformedModel");
    // One array was created before the failure, yet the output slot stays null, so the caller
    // never receives a half-filled result.
    EXPECT_EQ(result.arraysCreated, 1u);
    EXPECT_EQ(result.outputs[0], nullptr);
}

}  // namespace
