// Four doubles as one value, for the estimator's hot loops, and the switch
// that compiles those loops twice (AVX2 and the baseline instruction set)
// with the choice made at run time. Each lane runs exactly the scalar steps,
// and the build never fuses a multiply and an add, so both give the same bits.
#ifndef PWPOLY_ESTIMATOR_VECTOR_LANES_H
#define PWPOLY_ESTIMATOR_VECTOR_LANES_H

#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define PWPOLY_KERNEL __attribute__((target_clones("avx2", "default")))
#else
#define PWPOLY_KERNEL
#endif

namespace pwpoly::lanes {

typedef double v4d __attribute__((vector_size(32)));
typedef long long v4i __attribute__((vector_size(32)));

// Internal linkage: files compiled for different instruction sets each keep
// their own copies.
static inline v4d load(const double *p) {
    v4d v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
static inline void store(double *p, v4d v) { std::memcpy(p, &v, sizeof v); }
static inline v4d splat(double s) { return v4d{s, s, s, s}; }
static inline v4d minOf(v4d a, v4d b) { return a < b ? a : b; }
static inline v4d maxOf(v4d a, v4d b) { return a > b ? a : b; }

}  // namespace pwpoly::lanes

#endif
