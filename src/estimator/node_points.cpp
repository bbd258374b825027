#include "node_points.h"

#include <cmath>

#include "chebyshev.h"
#include "observation_weight.h"

namespace pwpoly {

double positionWeight(double x) {
    const double s = std::pow(x, 2);
    return s != 1 ? observationWeight(1 - s) : 0.0;
}

NodePoints prepareNodePoints(const IntervalNode *node, const double *data) {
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
        points.w[j] = positionWeight(x);
        if (!(x >= -1 && x <= 1)) points.inside = false;
    }
    return points;
}

}  // namespace pwpoly
