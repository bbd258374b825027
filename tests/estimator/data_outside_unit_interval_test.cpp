// What observations outside [0, 1], and NaN observations, do to the estimate.
// The estimator does not test its data; these cases pin what such data gives,
// as docs/method.md and the help text tell users.
//
// Why, in short: an observation at a position x outside its node's interval
// (every node that holds a value outside [0, 1]) has 1 - x^2 < 0, so its
// weight (1 - x^2)^(-0.5) is NaN, as is a NaN observation's. In a node that
// fits two or more orders, every projection sum then is NaN, order 1
// included; the grid minimum is NaN, so the mixing correction does not apply,
// the half-integral is NaN, so nothing is normalised, and every likelihood is
// NaN. Such a node is never chosen for its own fit: its cost is 1e300 unless
// its two halves are cheaper. The value reaches every node from the root down
// to one leaf (a NaN also takes every later observation along to the
// rightmost leaf). If that leaf fits two or more orders, its cost is 1e300,
// no split on the way up beats 1e300, and the root ends with its order-1 fit,
// which is NaN: every output is NaN. Only a leaf with a single order (the
// value alone there, or maxPolyOrder 1) has a finite constant fit that never
// looks at the value, and then the splits above it win.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "pwpolydensity.h"

namespace {

const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();
constexpr int nBins = 64;

// 200 quantiles of the density 2x: an estimate that is far from flat.
std::vector<double> rising(double scale = 1.0) {
    std::vector<double> data(200);
    for (int i = 0; i < 200; ++i) data[i] = scale * std::sqrt((i + 0.5) / 200);
    return data;
}

// The same mirrored: the density 2(1 - x), dense at 0.
std::vector<double> falling() {
    std::vector<double> data = rising();
    for (double &v : data) v = 1.0 - v;
    std::reverse(data.begin(), data.end());
    return data;
}

std::vector<double> with(std::vector<double> data, std::size_t at, double value) {
    data.insert(data.begin() + static_cast<std::ptrdiff_t>(std::min(at, data.size())), value);
    return data;
}
constexpr std::size_t first = 0, middle = 100, last = 1000;

std::vector<double> estimate(const std::vector<double> &data, int maxPolyOrder) {
    const int n = static_cast<int>(data.size());
    std::vector<double> out(nBins);
    computeDensity(data.data(), n, out.data(), nBins, 0.5 * std::log(static_cast<double>(n)),
                   maxPolyOrder);
    return out;
}

enum class Pattern {
    AllNaN,   // every output NaN
    Finite,   // no output NaN, and not flat
    Flat,     // every output the same number, the root's constant density 1
    SameBits  // the bits of the estimate of `twin`
};

struct Case {
    const char *what;
    std::vector<double> data;
    int maxPolyOrder;  // 0: the default, the sample size
    Pattern expected;
    std::vector<double> twin;
    const char *why;
};

TEST(DataOutsideTheUnitInterval, GivesTheNaNPatternItsArithmeticMakes) {
    const Case cases[] = {
        {"the sample itself", rising(), 0, Pattern::Finite, {}, "control"},
        {"0 and 1 added",
         with(with(rising(), first, 0.0), last, 1.0),
         0,
         Pattern::Finite,
         {},
         "0 and 1 map to the ends -1 and 1 of their nodes: no weight, but counted"},
        {"1.5 added",
         with(rising(), last, 1.5),
         0,
         Pattern::AllNaN,
         {},
         "its leaf at the right end holds other values, so fits two orders or more: NaN"},
        {"-0.1 added",
         with(falling(), first, -0.1),
         0,
         Pattern::AllNaN,
         {},
         "the same at the left end"},
        {"-0.1 alone in the leftmost leaf",
         with(rising(), first, -0.1),
         0,
         Pattern::Finite,
         {},
         "rising() has no value below 1/128: -0.1 is alone in [0, 1/128], a single-order leaf"},
        {"one ulp above 1 added",
         with(rising(), last, 1.0 + 0x1p-52),
         0,
         Pattern::AllNaN,
         {},
         "any amount outside is outside: x^2 > 1"},
        {"NaN first",
         with(rising(), first, nan),
         0,
         Pattern::AllNaN,
         {},
         "a NaN goes right at every split and takes every later value along"},
        {"NaN in the middle",
         with(rising(), middle, nan),
         0,
         Pattern::AllNaN,
         {},
         "the values after it all end in the rightmost leaf with it"},
        {"NaN last",
         with(rising(), last, nan),
         0,
         Pattern::AllNaN,
         {},
         "it shares the rightmost leaf with the largest values"},
        {"1.5 alone in the rightmost leaf",
         with(rising(0.9), last, 1.5),
         0,
         Pattern::Finite,
         {},
         "a leaf with one value has the single constant fit, which never reads the value"},
        {"NaN alone in the rightmost leaf",
         with(rising(0.9), last, nan),
         0,
         Pattern::Finite,
         {},
         "the same for a NaN"},
        {"1.5 added, maxPolyOrder 1", with(rising(), last, 1.5), 1, Pattern::SameBits,
         with(rising(), last, 1.0), "constant fits only count: a value above 1 counts as 1"},
        {"-0.1 added, maxPolyOrder 1", with(rising(), first, -0.1), 1, Pattern::SameBits,
         with(rising(), first, 0.0), "and a value below 0 as 0"},
        {"+Inf added",
         with(rising(), last, inf),
         0,
         Pattern::Flat,
         {},
         "weight pow(-inf, -0.5) = 0 keeps order 1 finite, its likelihood is NaN: the root's "
         "constant is the whole estimate"},
        {"-Inf added", with(falling(), first, -inf), 0, Pattern::Flat, {}, "the same at the left"},
        {"1e200 added",
         with(rising(), last, 1e200),
         0,
         Pattern::Finite,
         {},
         "x^2 overflows to +inf: weight 0, orders 1 and 2 stay finite, and the huge value of "
         "order 2 at x makes its likelihood very low"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.what) + ": " + c.why);
        const int order = c.maxPolyOrder > 0 ? c.maxPolyOrder : static_cast<int>(c.data.size());
        const std::vector<double> out = estimate(c.data, order);
        int nNaN = 0;
        bool flat = true;
        for (double v : out) {
            nNaN += std::isnan(v);
            flat = flat && v == out[0];
        }
        switch (c.expected) {
            case Pattern::AllNaN:
                EXPECT_EQ(nNaN, nBins);
                break;
            case Pattern::Finite:
                EXPECT_EQ(nNaN, 0);
                EXPECT_FALSE(flat);
                break;
            case Pattern::Flat:
                EXPECT_TRUE(flat);
                EXPECT_NEAR(out[0], 1.0, 1e-12);
                break;
            case Pattern::SameBits: {
                const std::vector<double> twin = estimate(c.twin, order);
                EXPECT_EQ(std::memcmp(out.data(), twin.data(), sizeof(double) * nBins), 0);
                EXPECT_EQ(nNaN, 0);
                EXPECT_FALSE(flat);
                break;
            }
        }
    }
}

}  // namespace
