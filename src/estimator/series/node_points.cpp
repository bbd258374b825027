#include "series/node_points.h"

#include <cmath>

#include "kernels/level_kernels.h"
#include "series/chebyshev.h"
#include "series/observation_weight.h"

namespace pwpoly {

double positionWeight(double x) {
    const double s = std::pow(x, 2);
    return s != 1 ? observationWeight(1 - s) : 0.0;
}

void positionWeights(KernelLevel level, const double *x, int n, double *w) {
    kernels::kernelsFor(level).positionWeights(x, n, w);
}

void prepareNodePoints(const IntervalNode *node, const double *data, KernelLevel level,
                       NodePoints &points) {
    const int n = node->nObs;
    const double *y = data + node->firstObs;
    const double left = node->leftInterval, right = node->rightInterval;
    points.padded = (n + 3) & ~3;
    // A smaller node than the last shrinks the arrays without writing them.
    points.x.resize(points.padded);
    points.w.resize(points.padded);
    double *x = points.x.data(), *w = points.w.data();
    points.inside = kernels::kernelsFor(level).nodePositions(y, n, left, right, x, w);
    for (int j = n; j < points.padded; ++j) x[j] = w[j] = 0.0;
}

NodePoints prepareNodePoints(const IntervalNode *node, const double *data, KernelLevel level) {
    NodePoints points;
    prepareNodePoints(node, data, level, points);
    return points;
}

}  // namespace pwpoly
