// What the bodies of the fast path's inner loops share: their working
// storage, their minimum and maximum, and the plain multiply-add.
//
// The bodies (projection_sums_body.h, screen_series_minima_body.h,
// screen_observations_body.h) are written once for two kinds of arithmetic.
// Ops::mulAdd(a, b, c) and Ops::mulSub(a, b, c) stand for a*b + c and a*b - c:
// rounded twice (PlainOps, every build) or, where the processor has them,
// fused into one rounding (FusedOps, kernels_avx2_fma.cpp). They appear only
// in the additions of the loose sums and in the screening, whose error bounds
// hold either way (a fused operation rounds less); the exact projection sums
// and every Chebyshev value they share with the loose sums use the plain
// operators, which no build fuses, and give the same bits whichever kind is
// chosen.
//
// Every body header puts its code in an unnamed namespace and nowhere else:
// each kernel level's file (kernels_baseline.cpp, kernels_avx2.cpp,
// kernels_avx2_fma.cpp) is compiled with its own instruction set, and with
// internal linkage each keeps its own copy of every helper, so the linker can
// never let an AVX2 copy stand in for a baseline one (an ODR violation with
// shared inline or template functions). The bodies are also forced inline
// (PWPOLY_ALWAYS_INLINE), so each level's code sits in that level's kernels.
// A per-level namespace would do the same but need each level's name before
// the include; the unnamed one also lets tests include the bodies as they are.
#ifndef PWPOLY_ESTIMATOR_KERNEL_BODY_HELPERS_H
#define PWPOLY_ESTIMATOR_KERNEL_BODY_HELPERS_H

#include <cstddef>
#include <new>

#include "kernels/vector_lanes.h"

namespace pwpoly::kernels {
namespace {

using namespace lanes;

// Working storage of one call, filled with one value. A type with internal
// linkage rather than a library container: an out-of-line copy of a library
// template compiled in an AVX2 file could be the one the linker keeps for
// every file, baseline ones included.
// Up to inlineCapacity values live in the object itself: the many small
// nodes' calls would otherwise spend much of their time in the allocator.
template <class T>
struct Scratch {
    static constexpr size_t inlineCapacity = 1028;  // chunkPoints + 4
    T inlineValues[inlineCapacity];
    T *values;
    explicit Scratch(size_t n) : values(n <= inlineCapacity ? inlineValues : new T[n]) {}
    Scratch(size_t n, T fill) : Scratch(n) {
        for (size_t i = 0; i < n; ++i) values[i] = fill;
    }
    Scratch(const Scratch &) = delete;
    Scratch &operator=(const Scratch &) = delete;
    ~Scratch() {
        if (values != inlineValues) delete[] values;
    }
    T &operator[](size_t i) { return values[i]; }
    T *data() { return values; }
};

// std::min and std::max, for the same reason: b < a ? b : a and a < b ? b : a.
template <class T>
PWPOLY_ALWAYS_INLINE T lesser(T a, T b) {
    return b < a ? b : a;
}
template <class T>
PWPOLY_ALWAYS_INLINE T greater(T a, T b) {
    return a < b ? b : a;
}

struct PlainOps {
    static v4d mulAdd(v4d a, v4d b, v4d c) { return a * b + c; }
    static v4d mulSub(v4d a, v4d b, v4d c) { return a * b - c; }
};

// 1024 points per chunk: a chunk's working arrays stay in the first-level cache
// while every order passes over it.
constexpr int chunkPoints = 1024;

}  // namespace
}  // namespace pwpoly::kernels

#endif
