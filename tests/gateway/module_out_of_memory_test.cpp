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

namespace {

// Allocations let through before one fails (then the countdown stops); -1: none fails.
long allowedBeforeFailure = -1;
long liveAllocations = 0;

void *allocate(std::size_t size) {
    if (allowedBeforeFailure == 0) {
        allowedBeforeFailure = -1;
        throw std::bad_alloc();
    }
    if (allowedBeforeFailure > 0) --allowedBeforeFailure;
    void *block = std::malloc(size ? size : 1);
    if (!block) throw std::bad_alloc();
    ++liveAllocations;
    return block;
}

void release(void *block) noexcept {
    if (!block) return;
    --liveAllocations;
    std::free(block);
}

}  // namespace

void *operator new(std::size_t size) { return allocate(size); }
void *operator new[](std::size_t size) { return allocate(size); }
void *operator new(std::size_t size, const std::nothrow_t &) noexcept {
    try {
        return allocate(size);
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}
void *operator new[](std::size_t size, const std::nothrow_t &tag) noexcept {
    return operator new(size, tag);
}
void operator delete(void *block) noexcept { release(block); }
void operator delete[](void *block) noexcept { release(block); }
void operator delete(void *block, std::size_t) noexcept { release(block); }
void operator delete[](void *block, std::size_t) noexcept { release(block); }
void operator delete(void *block, const std::nothrow_t &) noexcept { release(block); }
void operator delete[](void *block, const std::nothrow_t &) noexcept { release(block); }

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
