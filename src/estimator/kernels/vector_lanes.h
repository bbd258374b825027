// Four doubles as one value, for the estimator's hot loops. Each lane runs
// exactly the scalar steps, and no build fuses a multiply and an add unless a
// kernel asks for it by name, so every way of compiling these gives the same
// bits.
//
// With g++ and clang a value is a vector of their vector extension, which the
// compiler maps onto the registers the file is compiled for (AVX2, SSE2, or
// plain scalar instructions on a processor without vector units, such as a
// PowerPC without AltiVec). Any other compiler, or a file that defines
// PWPOLY_PORTABLE_LANES, gets a plain array of four doubles with the same
// lane-wise operations.
#ifndef PWPOLY_ESTIMATOR_VECTOR_LANES_H
#define PWPOLY_ESTIMATOR_VECTOR_LANES_H

#include <cmath>
#include <cstring>

#if (defined(__GNUC__) || defined(__clang__)) && !defined(PWPOLY_PORTABLE_LANES)
#define PWPOLY_VECTOR_EXTENSION 1
#else
#define PWPOLY_VECTOR_EXTENSION 0
#endif

// Helpers inlined into each kernel, so that each is compiled for that
// kernel's instruction set. The one forced-inline marker of the vector
// helpers, the kernel bodies and the Chebyshev bodies.
#if defined(__GNUC__) || defined(__clang__)
#define PWPOLY_ALWAYS_INLINE inline __attribute__((always_inline))
#elif defined(_MSC_VER)
#define PWPOLY_ALWAYS_INLINE __forceinline
#else
#define PWPOLY_ALWAYS_INLINE inline
#endif

#if PWPOLY_VECTOR_EXTENSION && defined(__AVX__)
#include <immintrin.h>
#elif PWPOLY_VECTOR_EXTENSION && defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pwpoly::lanes {
// Internal linkage throughout: files compiled for different instruction sets
// each keep their own copies, and no copy compiled for AVX2 can stand in for
// the baseline one at link time.
namespace {

#if PWPOLY_VECTOR_EXTENSION

typedef double v4d __attribute__((vector_size(32)));
typedef long long v4i __attribute__((vector_size(32)));

#else

struct v4d {
    double lane[4];
    double operator[](int i) const { return lane[i]; }
};
struct v4i {
    long long lane[4];
    long long operator[](int i) const { return lane[i]; }
};

#define PWPOLY_LANEWISE(type, op)                                                           \
    PWPOLY_ALWAYS_INLINE type operator op(type a, type b) {                                 \
        return type{a.lane[0] op b.lane[0], a.lane[1] op b.lane[1], a.lane[2] op b.lane[2], \
                    a.lane[3] op b.lane[3]};                                                \
    }
PWPOLY_LANEWISE(v4d, +)
PWPOLY_LANEWISE(v4d, -)
PWPOLY_LANEWISE(v4d, *)
PWPOLY_LANEWISE(v4d, /)
PWPOLY_LANEWISE(v4i, +)
PWPOLY_LANEWISE(v4i, -)
PWPOLY_LANEWISE(v4i, &)
PWPOLY_LANEWISE(v4i, |)
#undef PWPOLY_LANEWISE

PWPOLY_ALWAYS_INLINE v4i operator-(v4i a, long long s) { return a - v4i{s, s, s, s}; }
PWPOLY_ALWAYS_INLINE v4i operator>>(v4i a, int s) {
    return v4i{a.lane[0] >> s, a.lane[1] >> s, a.lane[2] >> s, a.lane[3] >> s};
}
PWPOLY_ALWAYS_INLINE v4i &operator+=(v4i &a, v4i b) { return a = a + b; }

#endif

PWPOLY_ALWAYS_INLINE v4d load(const double *p) {
    v4d v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
PWPOLY_ALWAYS_INLINE void store(double *p, v4d v) { std::memcpy(p, &v, sizeof v); }
PWPOLY_ALWAYS_INLINE v4d splat(double s) { return v4d{s, s, s, s}; }

// Lane by lane a < b ? a : b and a > b ? a : b: a NaN lane takes b.
#if PWPOLY_VECTOR_EXTENSION
PWPOLY_ALWAYS_INLINE v4d minOf(v4d a, v4d b) { return a < b ? a : b; }
PWPOLY_ALWAYS_INLINE v4d maxOf(v4d a, v4d b) { return a > b ? a : b; }
#else
PWPOLY_ALWAYS_INLINE v4d minOf(v4d a, v4d b) {
    v4d r;
    for (int i = 0; i < 4; ++i) r.lane[i] = a.lane[i] < b.lane[i] ? a.lane[i] : b.lane[i];
    return r;
}
PWPOLY_ALWAYS_INLINE v4d maxOf(v4d a, v4d b) {
    v4d r;
    for (int i = 0; i < 4; ++i) r.lane[i] = a.lane[i] > b.lane[i] ? a.lane[i] : b.lane[i];
    return r;
}
#endif

// Lane by lane sqrt, correctly rounded as every IEEE square root is: the
// same bits whichever instructions compute it.
PWPOLY_ALWAYS_INLINE v4d sqrtOf(v4d a) {
#if PWPOLY_VECTOR_EXTENSION && defined(__AVX__)
    return (v4d)_mm256_sqrt_pd((__m256d)a);
#elif PWPOLY_VECTOR_EXTENSION && defined(__SSE2__)
    double lanes[4];
    std::memcpy(lanes, &a, sizeof lanes);
    _mm_storeu_pd(lanes, _mm_sqrt_pd(_mm_loadu_pd(lanes)));
    _mm_storeu_pd(lanes + 2, _mm_sqrt_pd(_mm_loadu_pd(lanes + 2)));
    v4d r;
    std::memcpy(&r, lanes, sizeof r);
    return r;
#else
    return v4d{std::sqrt(a[0]), std::sqrt(a[1]), std::sqrt(a[2]), std::sqrt(a[3])};
#endif
}

// The four values of lane `i` of a, b, c and d, as one value.
PWPOLY_ALWAYS_INLINE v4d laneOfEach(int i, v4d a, v4d b, v4d c, v4d d) {
    return v4d{a[i], b[i], c[i], d[i]};
}

}  // namespace
}  // namespace pwpoly::lanes

#endif
