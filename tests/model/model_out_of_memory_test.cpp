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

// Counts the reports and asks to stop at the stopAt-th (0: never).
struct Stopper {
    int reports = 0, stopAt = 0;
    std::vector<double> done;
    static int report(void *context, double done) {
        Stopper *s = static_cast<Stopper *>(context);
        s->done.push_back(done);
        return ++s->reports == s->stopAt;
    }
};

TEST(Cancellation, StoppingAtEveryReportReleasesEverythingAndLeavesTheLibraryUsable) {
    // Large enough for a few reports (one per 2^16 observation-orders).
    std::vector<double> u;
    for (int i = 0; i < 3000; ++i) u.push_back((i % 2 ? 0.2 : 0.6) + 0.0001 * i);
    u = pwpoly::testing::sortedSample(u);
    const int n = static_cast<int>(u.size());
    const struct {
        const char *what;
        int (*call)(const std::vector<double> &, const pwpolyProgress *, pwpolyModel **, char *);
    } calls[] = {
        {"a shifted fit",
         [](const std::vector<double> &v, const pwpolyProgress *p, pwpolyModel **m, char *msg) {
             return pwpolyModelFitProgress(v.data(), static_cast<int>(v.size()), 64, 3.0, 8, 2, -1,
                                           1, p, m, msg, 100);
         }},
        {"a fit on windows",
         [](const std::vector<double> &v, const pwpolyProgress *p, pwpolyModel **m, char *msg) {
             static const double lo[] = {-0.5, -0.25}, hi[] = {1.5, 1.25};
             return pwpolyModelFitWindowsProgress(v.data(), static_cast<int>(v.size()), 64, 3.0, 8,
                                                  2, lo, hi, 0, 1, p, m, msg, 100);
         }},
    };
    for (const auto &c : calls) {
        // A report that never stops: every report's share rises to 1, and the
        // model is the one of the call without a report.
        Stopper never;
        const pwpolyProgress watch{Stopper::report, &never};
        pwpolyModel *watched = nullptr, *plain = nullptr;
        char message[100];
        ASSERT_EQ(c.call(u, &watch, &watched, message), PWPOLY_OK) << c.what;
        ASSERT_EQ(c.call(u, nullptr, &plain, message), PWPOLY_OK) << c.what;
        std::string a(pwpolyModelSaveText(watched, nullptr, 0) + 1, '\0'), b(a.size(), '\0');
        pwpolyModelSaveText(watched, &a[0], a.size());
        ASSERT_EQ(pwpolyModelSaveText(plain, &b[0], b.size()), a.size() - 1);
        EXPECT_EQ(a, b) << c.what;
        pwpolyModelFree(watched);
        pwpolyModelFree(plain);
        ASSERT_GT(never.reports, 4) << c.what;
        EXPECT_GE(never.done.front(), 0.0);
        EXPECT_EQ(never.done.back(), 1.0);
        for (std::size_t i = 1; i < never.done.size(); ++i)
            EXPECT_GE(never.done[i], never.done[i - 1]) << c.what << " report " << i;
        // Stopping at each report in turn.
        for (int k = 1; k <= never.reports; ++k) {
            Stopper stop;
            stop.stopAt = k;
            stop.done.reserve(static_cast<std::size_t>(k));  // the test's own, before counting
            const pwpolyProgress p{Stopper::report, &stop};
            const long before = liveAllocations;
            pwpolyModel *model = reinterpret_cast<pwpolyModel *>(&stop);
            EXPECT_EQ(c.call(u, &p, &model, message), PWPOLY_CANCELLED) << c.what << " at " << k;
            EXPECT_STREQ(message, "cancelled");
            EXPECT_EQ(model, nullptr);
            EXPECT_EQ(stop.reports, k) << "a report after the stop";
            EXPECT_EQ(liveAllocations, before) << c.what << ": a leak after stopping at " << k;
        }
    }
    pwpolyModel *model = nullptr;
    const pwpolyProgress broken{nullptr, nullptr};
    char message[100];
    EXPECT_EQ(
        pwpolyModelFitProgress(u.data(), n, 64, 3.0, 8, 1, 0, 1, &broken, &model, message, 100),
        PWPOLY_INVALID_ARGUMENT);
    EXPECT_STREQ(message, "progress->report must not be null");
}

}  // namespace
