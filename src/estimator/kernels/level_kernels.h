// The fast path's inner loops, one copy per kernel level. Each level's copy
// is compiled in a file of its own (kernels_baseline.cpp, kernels_avx2.cpp,
// kernels_avx2_fma.cpp) with that level's instruction set; callers go through
// fit_kernels.h and chebyshev.h, which take the level and pick the copy.
#ifndef PWPOLY_ESTIMATOR_LEVEL_KERNELS_H
#define PWPOLY_ESTIMATOR_LEVEL_KERNELS_H

#include <cstddef>

#include "kernels/kernel_level.h"

namespace pwpoly::kernels {

// True when the level's file was compiled with the level's instruction set
// (otherwise its copy is baseline code).
template <KernelLevel level>
bool compiledForLevel();

// The contracts of fit_kernels.h.
template <KernelLevel level>
int projectionSums(const double *x, const double *w, int n, int exactOrders, int K, double *sums);
template <KernelLevel level>
void projectionSumsTwoWeights(const double *x, const double *w, const double *v, int n, int K,
                              double *sums, double *secondSums);
template <KernelLevel level>
void projectionSumsWithUnitSums(const double *x, const double *w, int count, int n, int K,
                                double *sums, double *unitSums);
template <KernelLevel level>
void projectionSumsWithBlockSums(const double *x, const double *w, int n, int K, const int *start,
                                 int B, double *sums, double *blockSums);
template <KernelLevel level>
void screenSeriesMinima(const double *x, int n, const double *a, int K, double *minima);
template <KernelLevel level>
void screenObservations(const double *x, int n, const double *a, const double *shift,
                        const double *floor, int K, int minimaOrders, double *logSum, double *minY);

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
template <KernelLevel level>
void combineSumsTerms(const double *re, std::size_t N, int K, const CombinationStep &step,
                      double *coefficient, double *sums, double *termSize, double *errorSum);

// positionWeight of node_points.h for each of n positions
// (position_weights_body.h).
template <KernelLevel level>
void positionWeights(const double *x, int n, double *w);
// mappedPoint of chebyshev.h and positionWeight for n observations y of a
// node over [left, right]; whether every position lies in [-1, 1]
// (position_weights_body.h).
template <KernelLevel level>
bool nodePositions(const double *y, int n, double left, double right, double *x, double *w);

// The all-orders sums' transform stage (transform_stage_body.h).
template <KernelLevel level>
void transformStage(double *re, double *im, std::size_t span, std::size_t half, const double *wr,
                    const double *wi);
template <KernelLevel level>
void transformStagePair(double *re, double *im, std::size_t span, std::size_t half,
                        const double *w1r, const double *w1i, const double *w2r, const double *w2i);

// The evaluators of chebyshev.h, for n >= 1 points: on the grid of nPoints,
// at observations y mapped from [left, right], and at mapped positions x.
template <KernelLevel level>
void clenshawOnGrid(int nPoints, const double *c, int order, double *out);
template <KernelLevel level>
void forwardOnGrid(int nPoints, const double *c, int order, double *out);
template <KernelLevel level>
void clenshawAtObservations(const double *y, int n, double left, double right, const double *c,
                            int order, double *out);
template <KernelLevel level>
void forwardAtObservations(const double *y, int n, double left, double right, const double *c,
                           int order, double *out);
template <KernelLevel level>
void clenshawAtMapped(const double *x, int n, const double *c, int order, double *out);

}  // namespace pwpoly::kernels

#endif
