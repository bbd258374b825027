// The all-orders sums' combination kernel (combineSumsTerms of
// level_kernels.h): step 16 (d) of screening_bounds.md for one transform,
// which carries the moments p (real part) and p + 1 (imaginary part).
//
// The transform's real outputs y(0 .. N - 1) come as y(2k) = even[k],
// y(2k + 1) = odd[k]. For each order m < K, with here = y(m), there = y(N - m)
// (y(0) for m = 0) and the exact signs s = step.sign, -s:
//   part_0 = s ((here + there) 0.5), part_1 = -s ((there - here) 0.5),
// and for i = 0, 1 (q = p + i):
//   coefficient[m] = coefficient[m] (m / G) / q   (q > 0; (m / G)^q / q!),
//   term = coefficient[m] part_i,
//   sums[m] += term, termSize[m] += |term|,
//   errorSum[m] += coefficient[m] (partError_i + u |part_i|),
// each operation rounded once in that order, four orders at a time where
// they fill the lanes: the same bits at every level.
// (Unnamed namespace: see kernel_body_helpers.h.)
#ifndef PWPOLY_ESTIMATOR_SUMS_COMBINATION_BODY_H
#define PWPOLY_ESTIMATOR_SUMS_COMBINATION_BODY_H

#include <cmath>
#include <cstddef>

#include "kernels/kernel_body_helpers.h"
#include "kernels/level_kernels.h"

namespace pwpoly::kernels {
namespace {

PWPOLY_ALWAYS_INLINE void combineSumsTermsBody(const double *even, const double *odd, std::size_t N,
                                               int K, const CombinationStep &step,
                                               double *coefficient, double *sums, double *termSize,
                                               double *errorSum) {
    const double u = step.unitRoundoff;
    const int p = step.p;
    const double gridScale = step.gridScale, sign = step.sign;
    const double partError[2] = {step.partError[0], step.partError[1]};
    auto y = [&](std::size_t i) { return i % 2 ? odd[i / 2] : even[i / 2]; };
    auto there = [&](int m) { return m == 0 ? even[0] : y(N - m); };
    const int vectorEnd = K - K % 4;
    const v4d zero = splat(0.0), half = splat(0.5);
    const v4d signs[2] = {splat(sign), splat(-sign)};
    for (int m = 0; m < vectorEnd; m += 4) {
        // m is a multiple of 4: y(m .. m + 3) = even[k], odd[k], even[k + 1], odd[k + 1].
        const std::size_t k = m / 2;
        const v4d hereV = v4d{even[k], odd[k], even[k + 1], odd[k + 1]};
        const v4d thereV = v4d{there(m), there(m + 1), there(m + 2), there(m + 3)};
        const v4d part[2] = {signs[0] * ((hereV + thereV) * half),
                             signs[1] * ((thereV - hereV) * half)};
        const v4d ratio = v4d{double(m), double(m + 1), double(m + 2), double(m + 3)} /
                          splat(gridScale);  // exact
        v4d c = load(&coefficient[m]), sum = load(&sums[m]);
        v4d size = load(&termSize[m]), error = load(&errorSum[m]);
        for (int i = 0; i < 2; ++i) {
            const int q = p + i;
            if (q > 0) c = c * ratio / splat(double(q));
            const v4d term = c * part[i];
            sum = sum + term;
            size = size + maxOf(term, zero - term);
            error = error + c * (splat(partError[i]) + splat(u) * maxOf(part[i], zero - part[i]));
        }
        store(&coefficient[m], c);
        store(&sums[m], sum);
        store(&termSize[m], size);
        store(&errorSum[m], error);
    }
    for (int m = vectorEnd; m < K; ++m) {
        const double here = y(m), mirrored = there(m);
        const double part[2] = {sign * ((here + mirrored) * 0.5),
                                -sign * ((mirrored - here) * 0.5)};
        const double ratio = m / gridScale;  // exact
        for (int i = 0; i < 2; ++i) {
            const int q = p + i;
            if (q > 0) coefficient[m] = coefficient[m] * ratio / q;
            const double term = coefficient[m] * part[i];
            sums[m] += term;
            termSize[m] += std::fabs(term);
            errorSum[m] += coefficient[m] * (partError[i] + u * std::fabs(part[i]));
        }
    }
}

}  // namespace
}  // namespace pwpoly::kernels

#endif
