// The all-orders sums' transform stage kernel (transformStage of
// level_kernels.h).
//
// One radix-2 stage over span points of re, im: blocks of 2 half points,
// twiddles wr[0 .. half-1], wi[0 .. half-1]. For each block and j < half, with
// a = j and b = j + half in the block:
//   tr = wr*re[b] - wi*im[b], ti = wr*im[b] + wi*re[b],
//   re[b] = re[a] - tr, im[b] = im[a] - ti, re[a] = re[a] + tr, im[a] = im[a] + ti,
// each operation rounded once (no fused multiply-add at any level), so the
// transform's rounding bound (step 16 (c) of screening_bounds.md) holds at
// every level. Four butterflies at a time where a block allows it.
// (Unnamed namespace: see kernel_body_helpers.h.)
#ifndef PWPOLY_ESTIMATOR_TRANSFORM_STAGE_BODY_H
#define PWPOLY_ESTIMATOR_TRANSFORM_STAGE_BODY_H

#include <cstddef>

#include "kernel_body_helpers.h"

namespace pwpoly::kernels {
namespace {

PWPOLY_ALWAYS_INLINE void transformStageBody(double *re, double *im, std::size_t span,
                                             std::size_t half, const double *wr, const double *wi) {
    const std::size_t vectorHalf = half - half % 4;
    for (std::size_t start = 0; start < span; start += 2 * half) {
        double *reA = re + start, *imA = im + start;
        double *reB = reA + half, *imB = imA + half;
        for (std::size_t j = 0; j < vectorHalf; j += 4) {
            const v4d twr = load(wr + j), twi = load(wi + j);
            const v4d rb = load(reB + j), ib = load(imB + j);
            const v4d ra = load(reA + j), ia = load(imA + j);
            const v4d tr = twr * rb - twi * ib;
            const v4d ti = twr * ib + twi * rb;
            store(reB + j, ra - tr);
            store(imB + j, ia - ti);
            store(reA + j, ra + tr);
            store(imA + j, ia + ti);
        }
        for (std::size_t j = vectorHalf; j < half; ++j) {
            const double tr = wr[j] * reB[j] - wi[j] * imB[j];
            const double ti = wr[j] * imB[j] + wi[j] * reB[j];
            reB[j] = reA[j] - tr;
            imB[j] = imA[j] - ti;
            reA[j] = reA[j] + tr;
            imA[j] = imA[j] + ti;
        }
    }
}

}  // namespace
}  // namespace pwpoly::kernels

#endif
