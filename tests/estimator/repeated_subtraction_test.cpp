// The jumping form of a repeated rounded subtraction against the loop itself.
#include "fit/repeated_subtraction.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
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

double addedByTheLoop(double s, double term, std::int64_t n) {
    for (std::int64_t j = 0; j < n; ++j) s = s + term;
    return s;
}

TEST(RepeatedAddition, GivesTheLoopsBitsFromEveryKindOfStart) {
    // (start, term): sums that grow, shrink through binades, cross zero,
    // stall, and leave the jumps' range.
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double start, term;
        const char *why;
    } cases[] = {
        {0.0, 0.6931471805599453, "from zero: the constant fit's sums"},
        {12345.678, 0.1, "growing from a start of its own"},
        {12345.678, -0.1, "shrinking through binades"},
        {1.0, -3.0, "crossing zero at once"},
        {1e6, -7.0, "crossing zero after many steps"},
        {-2.5, 1.5, "ties on the way"},
        {0x1p52, -0.75, "shrinking from a binade's bottom"},
        {0x1p52 + 3, -3.4, "shrinking onto a binade's bottom, where the grid halves"},
        {0x1p52, -0.3, "below half an ulp at a binade's bottom: it still moves"},
        {0x1p53 - 1, 0.4, "a term below half an ulp: stalls"},
        {0x1p52 + 1, -0.4, "the same, shrinking, one above the bottom"},
        {1.0, 0x1p-60, "a term far below the sum"},
        {1e-300, 1e-310, "a subnormal term"},
        {0x1p-965, 0x1p-958, "a sum below the jumps' range"},
        {1e300, 1e299, "overflowing"},
        {-0.0, 0.0, "zero onto negative zero"},
        {-0.0, -0.0, "negative zeros"},
        {3.0, 0.0, "a zero term"},
        {inf, -1.0, "an infinite start"},
        {1.0, nan, "a NaN term"},
    };
    const std::int64_t counts[] = {0, 1, 2, 3, 17, 256, 4097, 100003, 1000000};
    for (const Case &c : cases)
        for (std::int64_t n : counts)
            ASSERT_TRUE(
                sameBits(repeatedAddition(c.start, c.term, n), addedByTheLoop(c.start, c.term, n)))
                << c.why << ": start " << c.start << ", term " << c.term << ", n = " << n;
}

TEST(RepeatedAddition, GivesTheLoopsBitsForManyRandomStartsTermsAndCounts) {
    // The projection sums' shapes: terms of either sign near the sum's size
    // or far below it, short mantissas for ties, counts up to 200 000.
    std::mt19937_64 rng(23);
    std::uniform_real_distribution<double> exponent(-30, 30), unit(-1, 1);
    std::uniform_int_distribution<int> count(0, 200000), bits(1, 52);
    for (int trial = 0; trial < 1500; ++trial) {
        const double start = unit(rng) * std::exp(exponent(rng));
        double term =
            unit(rng) * std::exp(trial % 2 ? exponent(rng) : std::log(std::fabs(start) + 1) - 3);
        if (trial % 3 == 0) {
            const int keep = bits(rng);
            int e;
            const double m = std::frexp(term, &e);
            term = std::ldexp(std::floor(std::ldexp(m, keep)), e - keep);
        }
        const std::int64_t n = trial % 4 == 0 ? count(rng) % 300 : count(rng);
        ASSERT_TRUE(sameBits(repeatedAddition(start, term, n), addedByTheLoop(start, term, n)))
            << "start " << start << ", term " << term << ", n = " << n;
    }
}

}  // namespace
}  // namespace pwpoly
