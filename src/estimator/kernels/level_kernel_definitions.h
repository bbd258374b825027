// The definitions of one level's copy of the kernels (level_kernels.h).
// Included once by each level's file, after it has defined
//   thisLevel             the level it compiles,
//   thisLevelInstructions whether it was given the level's instruction set,
//   LooseOps              the multiply-add of the loose sums and screening.
#ifndef PWPOLY_ESTIMATOR_LEVEL_KERNEL_DEFINITIONS_H
#define PWPOLY_ESTIMATOR_LEVEL_KERNEL_DEFINITIONS_H

#include "kernels/block_sums_body.h"
#include "kernels/chebyshev_bodies.h"
#include "kernels/level_kernels.h"
#include "kernels/position_weights_body.h"
#include "kernels/projection_sums_body.h"
#include "kernels/screen_observations_body.h"
#include "kernels/screen_series_minima_body.h"
#include "kernels/sums_combination_body.h"
#include "kernels/transform_stage_body.h"

namespace pwpoly::kernels {

template <>
bool compiledForLevel<thisLevel>() {
    return thisLevelInstructions;
}

template <>
int projectionSums<thisLevel>(const double *x, const double *w, int n, int exactOrders, int K,
                              double *sums) {
    return projectionSumsBody<LooseOps>(x, w, n, exactOrders, K, sums);
}

template <>
void projectionSumsTwoWeights<thisLevel>(const double *x, const double *w, const double *v, int n,
                                         int K, double *sums, double *secondSums) {
    projectionSumsTwoWeightsBody<LooseOps>(x, w, v, n, K, sums, secondSums);
}

template <>
void projectionSumsWithUnitSums<thisLevel>(const double *x, const double *w, int count, int n,
                                           int K, double *sums, double *unitSums) {
    projectionSumsTwoWeightsBody<LooseOps, true>(x, w, nullptr, n, K, sums, unitSums, count);
}

template <>
void projectionSumsWithBlockSums<thisLevel>(const double *x, const double *w, int n, int K,
                                            const int *start, int B, double *sums,
                                            double *blockSums) {
    projectionSumsWithBlockSumsBody<LooseOps>(x, w, n, K, start, B, sums, blockSums);
}

template <>
void screenSeriesMinima<thisLevel>(const double *x, int n, const double *a, int K, double *minima) {
    screenSeriesMinimaBody<LooseOps>(x, n, a, K, minima);
}

template <>
void screenObservations<thisLevel>(const double *x, int n, const double *a, const double *shift,
                                   const double *floor, int K, int minimaOrders, double *logSum,
                                   double *minY) {
    screenObservationsBody<LooseOps>(x, n, a, shift, floor, K, minimaOrders, logSum, minY);
}

template <>
void combineSumsTerms<thisLevel>(const double *re, std::size_t N, int K,
                                 const CombinationStep &step, double *coefficient, double *sums,
                                 double *termSize, double *errorSum) {
    combineSumsTermsBody(re, N, K, step, coefficient, sums, termSize, errorSum);
}

template <>
void positionWeights<thisLevel>(const double *x, int n, double *w) {
    positionWeightsBody(x, n, w);
}

template <>
bool nodePositions<thisLevel>(const double *y, int n, double left, double right, double *x,
                              double *w) {
    return nodePositionsBody(y, n, left, right, x, w);
}

template <>
void transformStage<thisLevel>(double *re, double *im, std::size_t span, std::size_t half,
                               const double *wr, const double *wi) {
    transformStageBody(re, im, span, half, wr, wi);
}

template <>
void transformStagePair<thisLevel>(double *re, double *im, std::size_t span, std::size_t half,
                                   const double *w1r, const double *w1i, const double *w2r,
                                   const double *w2i) {
    transformStagePairBody(re, im, span, half, w1r, w1i, w2r, w2i);
}

template <>
void clenshawOnGrid<thisLevel>(int nPoints, const double *c, int order, double *out) {
    chebyshev::clenshawOver(chebyshev::GridPoints{nPoints}, nPoints, c, order, out);
}

template <>
void forwardOnGrid<thisLevel>(int nPoints, const double *c, int order, double *out) {
    chebyshev::forwardOver(chebyshev::GridPoints{nPoints}, nPoints, c, order, out);
}

template <>
void clenshawAtObservations<thisLevel>(const double *y, int n, double left, double right,
                                       const double *c, int order, double *out) {
    chebyshev::clenshawOver(chebyshev::ObservationPoints{y, left, right}, n, c, order, out);
}

template <>
void forwardAtObservations<thisLevel>(const double *y, int n, double left, double right,
                                      const double *c, int order, double *out) {
    chebyshev::forwardOver(chebyshev::ObservationPoints{y, left, right}, n, c, order, out);
}

template <>
void clenshawAtMapped<thisLevel>(const double *x, int n, const double *c, int order, double *out) {
    chebyshev::clenshawOver(chebyshev::MappedPositions{x}, n, c, order, out);
}

}  // namespace pwpoly::kernels

#endif
