// The projection sums with block sums kernel (projectionSumsWithBlockSums of
// level_kernels.h).
//
// Inputs: n positions x with weights w, the number K of orders, and B blocks
// of consecutive points (block b holds x[start[b]] .. x[start[b + 1] - 1],
// start ascending from 0 to n). sums[m] = sum_j w[j] T_m(x[j]) as the loose
// sums of projectionSumsTwoWeightsBody make them (orders 0 and 1 exact, in
// observation order); blockSums[m * B + b] = the sum over block b of
// T_m(x_j), m < K, each block's terms added in lanes and in any order.
//
// Loose: the Chebyshev values are the exact sums' plain recurrence. For x in
// [-1, 1] each block sum lies within the recurrence's error
// (chebyshevRecurrenceError) per term plus summationFactor (n_b + 4) u per
// unit of its terms' magnitudes of the exact real sum (a term passes
// through at most n_b + 4 additions); the block bound (block_bound.cpp)
// takes both. (Unnamed namespace: see kernel_body_helpers.h.)
#ifndef PWPOLY_ESTIMATOR_BLOCK_SUMS_BODY_H
#define PWPOLY_ESTIMATOR_BLOCK_SUMS_BODY_H

#include <cstddef>

#include "kernels/kernel_body_helpers.h"
#include "kernels/projection_sums_body.h"

namespace pwpoly::kernels {
namespace {

// The loose projection sums of projectionSumsTwoWeightsBody for the first
// weights (orders 0 and 1 exact, in observation order; the rest loose, with
// the exact sums' plain recurrence) and, from the same Chebyshev values,
// each block's sums of them as blockUnitSums gives (loose the same way).
// The blocks cover the n points; weights past them are not read.
template <class Ops>
PWPOLY_ALWAYS_INLINE void projectionSumsWithBlockSumsBody(const double *x, const double *w, int n,
                                                          int K, const int *start, int B,
                                                          double *sums, double *blockSums) {
    if (K <= 0) return;
    for (size_t i = 0; i < static_cast<size_t>(K) * B; ++i) blockSums[i] = 0.0;
    firstTwoSums(x, w, n, K, sums);
    for (int b = 0; b < B; ++b) {
        double u1 = 0;
        for (int j = start[b]; j < start[b + 1]; ++j) u1 = u1 + x[j];
        blockSums[b] = double(start[b + 1] - start[b]);
        if (K >= 2) blockSums[static_cast<size_t>(B) + b] = u1;
    }
    if (K <= 2) return;

    constexpr int group = 4;
    Scratch<double> laneSums((static_cast<size_t>(K) + group) * 4, 0.0);
    Scratch<double> tPrev(chunkPoints), tCur(chunkPoints);
    int firstBlock = 0;
    for (int chunk = 0; chunk < n; chunk += chunkPoints) {
        const int chunkEnd = lesser(n, chunk + chunkPoints);
        for (int j = chunk; j < chunkEnd; ++j) {
            tPrev[j - chunk] = 1.0;
            tCur[j - chunk] = x[j];
        }
        while (firstBlock < B && start[firstBlock + 1] <= chunk) ++firstBlock;
        for (int m = 2; m < K; m += group) {
            double *lanes = &laneSums[static_cast<size_t>(m) * 4];
            v4d s0v = load(lanes), s1v = load(lanes + 4), s2v = load(lanes + 8),
                s3v = load(lanes + 12);
            // The chunk's pieces of its blocks, one after another.
            for (int b = firstBlock; b < B && start[b] < chunkEnd; ++b) {
                const int from = greater(chunk, start[b]), to = lesser(chunkEnd, start[b + 1]);
                const int vEnd = from + ((to - from) & ~3);
                const v4d zero = splat(0.0);
                v4d r0v = zero, r1v = zero, r2v = zero, r3v = zero;
                looseOrdersOnVectors<Ops, true>(x, w, nullptr, from, vEnd, chunk, tPrev.data(),
                                                tCur.data(), s0v, s1v, s2v, s3v, r0v, r1v, r2v,
                                                r3v);
                double unit[group][4];
                store(unit[0], r0v), store(unit[1], r1v), store(unit[2], r2v);
                store(unit[3], r3v);
                store(lanes, s0v), store(lanes + 4, s1v), store(lanes + 8, s2v);
                store(lanes + 12, s3v);
                // The piece's last few points, one at a time.
                looseOrdersOnPoints<true>(x, w, nullptr, vEnd, to, chunk, to, tPrev.data(),
                                          tCur.data(), lanes, &unit[0][0]);
                s0v = load(lanes), s1v = load(lanes + 4), s2v = load(lanes + 8);
                s3v = load(lanes + 12);
                // (Orders past K were carried along and are dropped here.)
                for (int o = 0; o < group && m + o < K; ++o) {
                    double &sum = blockSums[static_cast<size_t>(m + o) * B + b];
                    sum = sum + ((unit[o][0] + unit[o][1]) + (unit[o][2] + unit[o][3]));
                }
            }
            store(lanes, s0v), store(lanes + 4, s1v), store(lanes + 8, s2v);
            store(lanes + 12, s3v);
        }
    }
    for (int m = 2; m < K; ++m) {
        const double *lanes = &laneSums[static_cast<size_t>(m) * 4];
        sums[m] = (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
    }
}

}  // namespace
}  // namespace pwpoly::kernels

#endif
