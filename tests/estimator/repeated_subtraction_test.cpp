// The jumping form of a repeated rounded subtraction against the loop itself.
#include "fit/repeated_subtraction.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace pwpoly {
namespace {

double subtractedByTheLoop(double term, int n) {
    double L = 0;
    for (int j = 0; j < n; ++j) L = L - term;
    return L;
}

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(RepeatedSubtraction, GivesTheLoopsBitsForEveryKindOfTerm) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double term;
        const char *why;
    } cases[] = {
        {0.6931471805599453, "a logarithm, as the constant fit gives"},
        {-7.2, "a negative term: sums that grow the other way"},
        {3.0, "two significant bits: a tie in every binade from the second on"},
        {1.5, "ties from the first binade past the term's own"},
        {0.75 * 0x1p-20, "few bits, small"},
        {1.0, "a power of two: exact sums up to 2^53"},
        {1.0 + 0x1p-52, "the last bit set"},
        {2.0 - 0x1p-52, "every bit set"},
        {1e-300, "near the floor of the fitted values"},
        {0x1p-970, "below the range of the jumps: the loop"},
        {5e-324, "the smallest subnormal"},
        {1e300, "huge: the sums overflow"},
        {0.0, "zero"},
        {-0.0, "negative zero"},
        {inf, "infinite"},
        {nan, "NaN"},
    };
    const int counts[] = {0, 1, 2, 3, 255, 256, 257, 1000, 4097, 65536, 100003, 1000000};
    for (const Case &c : cases)
        for (int n : counts)
            ASSERT_TRUE(sameBits(repeatedSubtraction(c.term, n), subtractedByTheLoop(c.term, n)))
                << c.why << ": term " << c.term << ", n = " << n;
}

TEST(RepeatedSubtraction, GivesTheLoopsBitsForManyRandomTermsAndCounts) {
    // Terms of every exponent the fits give and random low bits (ties
    // included by the short mantissas); counts up to 300 000.
    std::mt19937_64 rng(17);
    std::uniform_real_distribution<double> exponent(-40, 40);
    std::uniform_int_distribution<int> count(0, 300000), bits(1, 52);
    for (int trial = 0; trial < 800; ++trial) {
        double term = std::exp(exponent(rng));
        if (trial % 3 == 0) {
            // A short mantissa: only the leading bits kept.
            const int keep = bits(rng);
            int e;
            const double m = std::frexp(term, &e);
            term = std::ldexp(std::floor(std::ldexp(m, keep)), e - keep);
        }
        if (trial % 2) term = -term;
        const int n = trial % 5 == 0 ? count(rng) % 2000 : count(rng);
        ASSERT_TRUE(sameBits(repeatedSubtraction(term, n), subtractedByTheLoop(term, n)))
            << "term " << term << ", n = " << n;
    }
}

}  // namespace
}  // namespace pwpoly
