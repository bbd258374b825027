// What the tests of a built module share: the module loaded into the
// stand-in host once per suite, its call, and a fixed sample to call it on.
#ifndef PWPOLY_TESTS_LOADED_MODULE_H
#define PWPOLY_TESTS_LOADED_MODULE_H

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "standin_harness.h"

namespace pwpoly::standin {

// A suite over the module file Suite::moduleFile() names.
template <typename Suite>
class LoadedModuleTest : public ::testing::Test {
public:
    static void SetUpTestSuite() {
        std::string error;
        ASSERT_TRUE(loadModule(Suite::moduleFile(), module, error)) << error;
    }
    static void TearDownTestSuite() { unloadModule(module); }

    static CallResult call(int nOutputs, const std::vector<const mxArray *> &inputs) {
        return callModule(module, nOutputs, inputs);
    }

    static Module module;
};
template <typename Suite>
Module LoadedModuleTest<Suite>::module;

// A deterministic ascending sample in [0, 1], denser near 0.3.
inline std::vector<double> moduleSample(int n) {
    std::vector<double> values(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double u = (i + 0.5) / n;
        values[static_cast<std::size_t>(i)] = 0.3 + 0.7 * u * u * u - 0.3 * (1 - u) * (1 - u);
    }
    for (double &v : values) v = std::fmin(1.0, std::fmax(0.0, v));
    return values;
}

}  // namespace pwpoly::standin

#endif
