// Allocations that fail inside the model's fit and reader: this program
// replaces operator new, lets a given number of allocations through and
// fails the next, for every number until the call succeeds.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "model_samples.h"
#include "pwpolydensity_model.h"
#include "failing_allocator.h"

namespace {

// Runs call with 0, 1, 2, ... allocations allowed until it returns
// PWPOLY_OK; every failure must be PWPOLY_OUT_OF_MEMORY, leave no model and
// release all it allocated. Returns the number of failed calls.
template <typename Call>
int failEveryAllocation(Call call) {
    int failures = 0;
    for (long allowed = 0; allowed < 1000000; ++allowed) {
        const long before = liveAllocations;
        pwpolyModel *model = reinterpret_cast<pwpolyModel *>(&failures);
        char message[100];
        allowedBeforeFailure = allowed;
        const int code = call(&model, message);
        allowedBeforeFailure = -1;
        if (code == PWPOLY_OK) {
            pwpolyModelFree(model);
            EXPECT_EQ(liveAllocations, before) << "the model did not release everything";
            return failures;
        }
        ++failures;
        EXPECT_EQ(code, PWPOLY_OUT_OF_MEMORY) << allowed;
        EXPECT_STREQ(message, "out of memory");
        EXPECT_EQ(model, nullptr) << allowed;
        EXPECT_EQ(liveAllocations, before) << "leak after " << allowed << " allocations";
        if (liveAllocations != before) return failures;
    }
    ADD_FAILURE() << "the call never succeeded";
    return failures;
}

TEST(ModelOutOfMemory, EveryFailedAllocationOfAFitOrAReadEndsCleanly) {
    // Small, so that the thousands of fits stay quick, with two bumps, so
    // that the tree splits.
    std::vector<double> u;
    for (int i = 0; i < 40; ++i) u.push_back((i % 2 ? 0.2 : 0.7) + 0.004 * i);
    u = pwpoly::testing::sortedSample(u);
    const int fitFailures = failEveryAllocation([&u](pwpolyModel **model, char *message) {
        return pwpolyModelFit(u.data(), static_cast<int>(u.size()), 64, 3.0, 8, 2, -1, 1, model,
                              message, 100);
    });
    EXPECT_GT(fitFailures, 10);  // the tree, the pieces, the shifted copy: many allocations

    pwpolyModel *model = nullptr;
    ASSERT_EQ(pwpolyModelFit(u.data(), static_cast<int>(u.size()), 64, 3.0, 8, 2, -1, 1, &model,
                             nullptr, 0),
              PWPOLY_OK);
    std::string text(pwpolyModelSaveText(model, nullptr, 0) + 1, '\0');
    text.resize(pwpolyModelSaveText(model, &text[0], text.size()));
    pwpolyModelFree(model);
    const int readFailures = failEveryAllocation([&text](pwpolyModel **loaded, char *message) {
        return pwpolyModelLoadText(text.data(), text.size(), loaded, message, 100);
    });
    EXPECT_GT(readFailures, 3);
}

}  // namespace
