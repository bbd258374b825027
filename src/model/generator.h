// The draws' generator: xoshiro256** (Blackman and Vigna), its state seeded
// by SplitMix64 as its authors recommend. Integer arithmetic only, so every
// build gives the same stream.
#ifndef PWPOLY_MODEL_GENERATOR_H
#define PWPOLY_MODEL_GENERATOR_H

#include <cstdint>

#include "pwpolydensity_model.h"

namespace pwpoly {
namespace model {

void seedGenerator(pwpolyGenerator &g, uint64_t seed);
uint64_t nextBits(pwpolyGenerator &g);
// ((next >> 12) + 0.5) * 2^-52: 2^52 equally spaced values in (0, 1), each
// step exact in double (the sum has at most 53 significant bits).
double nextUniform(pwpolyGenerator &g);

}  // namespace model
}  // namespace pwpoly

#endif
