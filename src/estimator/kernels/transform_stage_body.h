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

#include "kernels/kernel_body_helpers.h"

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

// Two stages at once, half and 2 half (twiddles w1 of the first, w2 of the
// second, side by side as above), each block of 4 half points loaded once:
// every butterfly and its inputs as the two stages one after the other make
// them, so the same bits with half the passes over memory. For half >= 4 and
// span a multiple of 4 half.
PWPOLY_ALWAYS_INLINE void butterfly(v4d &ra, v4d &ia, v4d &rb, v4d &ib, v4d wr, v4d wi) {
    const v4d tr = wr * rb - wi * ib;
    const v4d ti = wr * ib + wi * rb;
    rb = ra - tr;
    ib = ia - ti;
    ra = ra + tr;
    ia = ia + ti;
}

PWPOLY_ALWAYS_INLINE void transformStagePairBody(double *re, double *im, std::size_t span,
                                                 std::size_t half, const double *w1r,
                                                 const double *w1i, const double *w2r,
                                                 const double *w2i) {
    for (std::size_t start = 0; start < span; start += 4 * half) {
        double *r = re + start, *i = im + start;
        for (std::size_t j = 0; j < half; j += 4) {
            const std::size_t a = j, b = j + half, c = j + 2 * half, d = c + half;
            v4d ra = load(r + a), ia = load(i + a), rb = load(r + b), ib = load(i + b);
            v4d rc = load(r + c), ic = load(i + c), rd = load(r + d), id = load(i + d);
            const v4d w1rj = load(w1r + j), w1ij = load(w1i + j);
            butterfly(ra, ia, rb, ib, w1rj, w1ij);
            butterfly(rc, ic, rd, id, w1rj, w1ij);
            butterfly(ra, ia, rc, ic, load(w2r + j), load(w2i + j));
            butterfly(rb, ib, rd, id, load(w2r + j + half), load(w2i + j + half));
            store(r + a, ra), store(i + a, ia), store(r + b, rb), store(i + b, ib);
            store(r + c, rc), store(i + c, ic), store(r + d, rd), store(i + d, id);
        }
    }
}

}  // namespace
}  // namespace pwpoly::kernels

#endif
