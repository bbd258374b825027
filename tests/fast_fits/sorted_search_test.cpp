// The galloping search against std::lower_bound, from every start.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "bounds/sorted_search.h"

namespace pwpoly {
namespace {

TEST(SortedSearch, CountFromAnyHintIsLowerBoundsCount) {
    const double nan = std::nan("");
    struct Case {
        std::string name;
        std::vector<double> sorted;
    };
    std::mt19937_64 rng(4);
    std::vector<double> drawn(300);
    for (double &v : drawn) v = std::uniform_int_distribution<int>(-40, 40)(rng) * 0.5;  // ties
    std::sort(drawn.begin(), drawn.end());
    const std::vector<Case> cases = {
        {"empty", {}},
        {"one value", {2.0}},
        {"all equal", std::vector<double>(17, 1.5)},
        {"distinct", {-3, -1, 0, 0.5, 2, 7, 9, 11, 30}},
        {"with infinities", {-HUGE_VAL, -1, 0, 1, HUGE_VAL, HUGE_VAL}},
        {"many ties, drawn", drawn},
    };
    const std::vector<double> probes = {-HUGE_VAL, -50, -20, -3, -1, -0.25,    0,  0.5,
                                        1.5,       2,   7.5, 20, 50, HUGE_VAL, nan};
    for (const Case &c : cases) {
        const int n = static_cast<int>(c.sorted.size());
        for (double v : probes) {
            const int expected = static_cast<int>(
                std::lower_bound(c.sorted.begin(), c.sorted.end(), v) - c.sorted.begin());
            for (int hint = 0; hint <= n; ++hint)
                ASSERT_EQ(countBelowFrom(c.sorted.data(), n, v, hint), expected)
                    << c.name << ": v = " << v << ", hint " << hint;
        }
    }
}

}  // namespace
}  // namespace pwpoly
