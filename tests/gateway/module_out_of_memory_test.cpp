// An allocation that fails inside the estimator, reached through the module:
// this program replaces operator new, and the module's references to it bind
// to this definition as they would to a host's allocator.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "pwpolydensity.h"
#include "standin_harness.h"
#include "failing_allocator.h"

namespace {

using namespace pwpoly::standin;

TEST(ModuleOutOfMemory, EveryFailedAllocationEndsTheCallWithAClearErrorAndLeaksNothing) {
    Module module;
    std::string loadError;
    ASSERT_TRUE(loadModule(PWPOLY_MODULE_FILE, module, loadError)) << loadError;

    std::vector<double> values;
    for (int i = 0; i < 24; ++i) values.push_back((i + 0.5) / 24 * (i + 0.5) / 24);
    ArrayPtr data = makeColumn(values), nBins = makeScalar(8);
    std::vector<double> expected(8);
    computeDensity(values.data(), 24, expected.data(), 8, 0.5 * std::log(24.0), 24);

    int failures = 0;
    bool succeeded = false;
    for (long allowed = 0; allowed < 100000 && !succeeded; ++allowed) {
        mxArray *slots[1] = {nullptr};
        const mxArray *inputs[2] = {data.get(), nBins.get()};
        char message[256] = "";
        bool failed = false;
        const long liveBefore = liveAllocations;

        beginModuleCall();
        allowedBeforeFailure = allowed;
        try {
            module.mexFunction(1, slots, 2, inputs);
        } catch (const HostError &error) {
            failed = true;
            std::strncpy(message, error.what(), sizeof message - 1);
        }
        allowedBeforeFailure = -1;
        const std::size_t created = finishModuleCall(slots, failed ? 0 : 1);
        ASSERT_EQ(liveAllocations, liveBefore) << "allocation " << allowed << " failed";
        ASSERT_EQ(created, 1u);
        if (failed) {
            ++failures;
            ASSERT_STREQ(message, "Out of memory while computing the density estimate.")
                << "allocation " << allowed;
        } else {
            succeeded = true;
            ArrayPtr out(slots[0]);
            EXPECT_EQ(valuesOf(out.get()), expected) << "after " << failures << " failed calls";
        }
    }
    EXPECT_TRUE(succeeded);
    EXPECT_GT(failures, 10) << "the estimator's allocations must reach this allocator";
    unloadModule(module);
}

}  // namespace
