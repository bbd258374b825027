// The definitions of one level's copy of the kernels (level_kernels.h), and
// thisLevelTable(), the KernelTable of that copy. Included once by each
// level's file, after it has defined
//   thisLevel             the level it compiles,
//   thisLevelInstructions whether it was given the level's instruction set,
//   LooseOps              the multiply-add of the loose sums and screening;
// the file then defines its table from thisLevelTable().
//
// Every kernel here has internal linkage, like the bodies it inlines
// (kernel_body_helpers.h): each level's file has its own copy under the same
// names, and its table is the only way in.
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
namespace {

int projectionSums(const double *x, const double *w, int n, int exactOrders, int K, double *sums) {
    return projectionSumsBody<LooseOps>(x, w, n, exactOrders, K, sums);
}

void projectionSumsTwoWeights(const double *x, const double *w, const double *v, int n, int K,
                              double *sums, double *secondSums) {
    projectionSumsTwoWeightsBody<LooseOps>(x, w, v, n, K, sums, secondSums);
}

void projectionSumsWithUnitSums(const double *x, const double *w, int count, int n, int K,
                                double *sums, double *unitSums) {
    projectionSumsTwoWeightsBody<LooseOps, true>(x, w, nullptr, n, K, sums, unitSums, count);
}

void projectionSumsWithBlockSums(const double *x, const double *w, int n, int K, const int *start,
                                 int B, double *sums, double *blockSums) {
    projectionSumsWithBlockSumsBody<LooseOps>(x, w, n, K, start, B, sums, blockSums);
}

void screenSeriesMinima(const double *x, int n, const double *a, int K, double *minima) {
    screenSeriesMinimaBody<LooseOps>(x, n, a, K, minima);
}

void screenObservations(const double *x, int n, const double *a, const double *shift,
                        const double *floor, int K, int minimaOrders, double *logSum,
                        double *minY) {
    screenObservationsBody<LooseOps>(x, n, a, shift, floor, K, minimaOrders, logSum, minY);
}

void combineSumsTerms(const double *even, const double *odd, std::size_t N, int K,
                      const CombinationStep &step, double *coefficient, double *sums,
                      double *termSize, double *errorSum) {
    combineSumsTermsBody(even, odd, N, K, step, coefficient, sums, termSize, errorSum);
}

void positionWeights(const double *x, int n, double *w) { positionWeightsBody(x, n, w); }

bool nodePositions(const double *y, int n, double left, double right, double *x, double *w) {
    return nodePositionsBody(y, n, left, right, x, w);
}

void transformStage(double *re, double *im, std::size_t span, std::size_t half, const double *wr,
                    const double *wi) {
    transformStageBody(re, im, span, half, wr, wi);
}

void transformStagePair(double *re, double *im, std::size_t span, std::size_t half,
                        const double *w1r, const double *w1i, const double *w2r,
                        const double *w2i) {
    transformStagePairBody(re, im, span, half, w1r, w1i, w2r, w2i);
}

void clenshawOnGrid(int nPoints, const double *c, int order, double *out) {
    chebyshev::clenshawOver(chebyshev::GridPoints{nPoints}, nPoints, c, order, out);
}

void forwardOnGrid(int nPoints, const double *c, int order, double *out) {
    chebyshev::forwardOver(chebyshev::GridPoints{nPoints}, nPoints, c, order, out);
}

void clenshawAtObservations(const double *y, int n, double left, double right, const double *c,
                            int order, double *out) {
    chebyshev::clenshawOver(chebyshev::ObservationPoints{y, left, right}, n, c, order, out);
}

void forwardAtObservations(const double *y, int n, double left, double right, const double *c,
                           int order, double *out) {
    chebyshev::forwardOver(chebyshev::ObservationPoints{y, left, right}, n, c, order, out);
}

void clenshawAtMapped(const double *x, int n, const double *c, int order, double *out) {
    chebyshev::clenshawOver(chebyshev::MappedPositions{x}, n, c, order, out);
}

// Filled by name, entry by entry: a kernel left out stays null, which
// KernelLevels.EveryLevelsTableIsItsOwnAndComplete reports.
constexpr KernelTable thisLevelTable() {
    KernelTable table{};
    table.level = thisLevel;
    table.compiledForLevel = thisLevelInstructions;
    table.projectionSums = projectionSums;
    table.projectionSumsTwoWeights = projectionSumsTwoWeights;
    table.projectionSumsWithUnitSums = projectionSumsWithUnitSums;
    table.projectionSumsWithBlockSums = projectionSumsWithBlockSums;
    table.screenSeriesMinima = screenSeriesMinima;
    table.screenObservations = screenObservations;
    table.combineSumsTerms = combineSumsTerms;
    table.positionWeights = positionWeights;
    table.nodePositions = nodePositions;
    table.transformStage = transformStage;
    table.transformStagePair = transformStagePair;
    table.clenshawOnGrid = clenshawOnGrid;
    table.forwardOnGrid = forwardOnGrid;
    table.clenshawAtObservations = clenshawAtObservations;
    table.forwardAtObservations = forwardAtObservations;
    table.clenshawAtMapped = clenshawAtMapped;
    return table;
}

}  // namespace
}  // namespace pwpoly::kernels

#endif
