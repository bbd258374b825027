/*
 * Turns a 64-bit seed into a repeatable stream of bits and uniform doubles. seedGenerator must
 * fill the state first; each nextUniform then takes one nextBits, which moves the state on.
 */
#include "generator.h"

namespace pwpoly {
namespace model {

namespace {

// k must be from 1 to 63, as a shift by 64 is undefined.
uint64_t rotateLeft(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

uint64_t splitMix64(uint64_t &x) {
    uint64_t z = (x += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

}  // namespace

void seedGenerator(pwpolyGenerator &g, uint64_t seed) {
    uint64_t x = seed;
    for (uint64_t &word : g.state) word = splitMix64(x);
}

uint64_t nextBits(pwpolyGenerator &g) {
    uint64_t *s = g.state;
    const uint64_t result = rotateLeft(s[1] * 5, 7) * 9;
    const uint64_t t = s[1] << 17;
    s[2] ^= s[0];
    s[3] ^= s[1];
    s[1] ^= s[2];
    s[0] ^= s[3];
    s[2] ^= t;
    s[3] = rotateLeft(s[3], 45);
    return result;
}

double nextUniform(pwpolyGenerator &g) {
    const double k = static_cast<double>(nextBits(g) >> 12);
    // k = 0 gives 2^-53 and the largest k gives 1 - 2^-53, so neither end is reached.
    return (k + 0.5) * 0x1p-52;
}

}  // namespace model
}  // namespace pwpoly
