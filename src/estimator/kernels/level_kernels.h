// The fast path's inner loops, one copy per kernel level. Each level's copy
// is compiled in a file of its own (kernels_baseline.cpp, kernels_avx2.cpp,
// kernels_avx2_fma.cpp) with that level's instruction set, and reached only
// through that file's KernelTable: callers (fit_kernels.h, chebyshev.h,
// node_points.h, fast_chebyshev_sums.h) take the level and call
// kernelsFor(level).kernel(...), the one place that picks a copy.
#ifndef PWPOLY_ESTIMATOR_LEVEL_KERNELS_H
#define PWPOLY_ESTIMATOR_LEVEL_KERNELS_H

#include <cstddef>

#include "kernels/kernel_level.h"

namespace pwpoly::kernels {

// One transform's share of the all-orders sums' combination
// (sums_combination_body.h): the moments p and p + 1, the grid's G, the
// exact sign of moment p's cosine part, the two parts' error bounds, and the
// unit roundoff u that the error sums charge per rounding (the caller's
// proof constant: the kernels assume no bound of their own).
struct CombinationStep {
    int p;
    double gridScale, sign;
    double partError[2];
    double unitRoundoff;
};

// One level's copy of every kernel. Each entry runs over a whole node or
// grid per call, so calling through the table costs one indirect call per
// node, never one per point.
struct KernelTable {
    // The level this copy was written for, and whether its file was compiled
    // with the level's instruction set (otherwise the copy is baseline code).
    KernelLevel level;
    bool compiledForLevel;

    // The contracts of fit_kernels.h.
    int (*projectionSums)(const double *x, const double *w, int n, int exactOrders, int K,
                          double *sums);
    void (*projectionSumsTwoWeights)(const double *x, const double *w, const double *v, int n,
                                     int K, double *sums, double *secondSums);
    void (*projectionSumsWithUnitSums)(const double *x, const double *w, int count, int n, int K,
                                       double *sums, double *unitSums);
    void (*projectionSumsWithBlockSums)(const double *x, const double *w, int n, int K,
                                        const int *start, int B, double *sums, double *blockSums);
    void (*screenSeriesMinima)(const double *x, int n, const double *a, int K, double *minima);
    void (*screenObservations)(const double *x, int n, const double *a, const double *shift,
                               const double *floor, int K, int minimaOrders, double *logSum,
                               double *minY);

    // One transform's terms of the combination (sums_combination_body.h).
    void (*combineSumsTerms)(const double *even, const double *odd, std::size_t N, int K,
                             const CombinationStep &step, double *coefficient, double *sums,
                             double *termSize, double *errorSum);

    // positionWeight of node_points.h for each of n positions
    // (position_weights_body.h).
    void (*positionWeights)(const double *x, int n, double *w);
    // mappedPoint of chebyshev.h and positionWeight for n observations y of a
    // node over [left, right]; whether every position lies in [-1, 1]
    // (position_weights_body.h).
    bool (*nodePositions)(const double *y, int n, double left, double right, double *x, double *w);

    // The all-orders sums' transform stage (transform_stage_body.h).
    void (*transformStage)(double *re, double *im, std::size_t span, std::size_t half,
                           const double *wr, const double *wi);
    void (*transformStagePair)(double *re, double *im, std::size_t span, std::size_t half,
                               const double *w1r, const double *w1i, const double *w2r,
                               const double *w2i);

    // The evaluators of chebyshev.h, for n >= 1 points: on the grid of
    // nPoints, at observations y mapped from [left, right], and at mapped
    // positions x.
    void (*clenshawOnGrid)(int nPoints, const double *c, int order, double *out);
    void (*forwardOnGrid)(int nPoints, const double *c, int order, double *out);
    void (*clenshawAtObservations)(const double *y, int n, double left, double right,
                                   const double *c, int order, double *out);
    void (*forwardAtObservations)(const double *y, int n, double left, double right,
                                  const double *c, int order, double *out);
    void (*clenshawAtMapped)(const double *x, int n, const double *c, int order, double *out);
};

// Each level's table, defined (constant-initialised, never written) in its
// own file by level_kernel_definitions.h. Reach them through kernelsFor.
extern const KernelTable baselineKernels;  // kernels_baseline.cpp
extern const KernelTable avx2Kernels;      // kernels_avx2.cpp
extern const KernelTable avx2FmaKernels;   // kernels_avx2_fma.cpp

// The level's table (kernel_level.cpp). A level the build lacks (its file
// compiled without the level's instructions) and any value outside the enum
// give baselineKernels: what kernel_level.h promises for such a level.
const KernelTable &kernelsFor(KernelLevel level);

}  // namespace pwpoly::kernels

#endif
