// pwPolyDensity_debug.mexa64: the same estimate as the plain module, with
// every node of the pruned tree printed through the host's mexPrintf.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "standin_harness.h"

namespace {

using namespace pwpoly::standin;

std::vector<double> callOnce(const char *path, const std::vector<double> &data,
                             std::string &printed) {
    Module module;
    std::string error;
    EXPECT_TRUE(loadModule(path, module, error)) << error;
    if (!module.handle) return {};
    ArrayPtr input = makeColumn(data);
    testing::internal::CaptureStdout();
    CallResult result = callModule(module, 1, {input.get()});
    std::fflush(stdout);
    printed = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(result.failed) << result.error;
    std::vector<double> out =
        result.failed ? std::vector<double>{} : valuesOf(result.outputs[0].get());
    result.outputs.clear();
    unloadModule(module);
    return out;
}

TEST(DebugModule, PrintsEveryNodeFromTheRootAndKeepsTheEstimate) {
    std::vector<double> data;
    for (int i = 0; i < 40; ++i) data.push_back(std::sqrt((i + 0.5) / 40));
    std::string plainPrinted, debugPrinted;
    const std::vector<double> plain = callOnce(PWPOLY_MODULE_FILE, data, plainPrinted);
    const std::vector<double> debug = callOnce(PWPOLY_DEBUG_MODULE_FILE, data, debugPrinted);
    EXPECT_EQ(plain, debug);
    EXPECT_EQ(plainPrinted, "");
    EXPECT_EQ(
        debugPrinted.rfind(
            "\nLevel = 0, nObs = 40, left interval = 0.000000, right interval = 1.000000\n", 0),
        0u)
        << debugPrinted.substr(0, 200);
    EXPECT_NE(debugPrinted.find("\nLevel = 1, nObs = "), std::string::npos);
}

}  // namespace
