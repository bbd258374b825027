#include "node_points.h"

#include <cmath>

#include "chebyshev.h"
#include "level_kernels.h"
#include "observation_weight.h"

namespace pwpoly {

double positionWeight(double x) {
    const double s = std::pow(x, 2);
    return s != 1 ? observationWeight(1 - s) : 0.0;
}

void positionWeights(KernelLevel level, const double *x, int n, double *w) {
    switch (level) {
        case KernelLevel::Avx2Fma:
            return kernels::positionWeights<KernelLevel::Avx2Fma>(x, n, w);
        case KernelLevel::Avx2:
            return kernels::positionWeights<KernelLevel::Avx2>(x, n, w);
        default:
            return kernels::positionWeights<KernelLevel::Baseline>(x, n, w);
    }
}

NodePoints prepareNodePoints(const IntervalNode *node, const double *data, KernelLevel level) {
    const int n = node->nObs;
    NodePoints points;
    points.padded = (n + 3) & ~3;
    points.x.assign(points.padded, 0.0);
    points.w.assign(points.padded, 0.0);
    points.inside = true;
    for (int j = 0; j < n; ++j) {
        const double x =
            mappedPoint(data[node->firstObs + j], node->leftInterval, node->rightInterval);
        points.x[j] = x;
        if (!(x >= -1 && x <= 1)) points.inside = false;
    }
    positionWeights(level, points.x.data(), n, points.w.data());
    return points;
}

}  // namespace pwpoly
