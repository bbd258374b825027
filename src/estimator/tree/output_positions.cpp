#include "tree/output_positions.h"

namespace pwpoly {

// Follows treeToEst step for step, so that each position belongs to the value
// written at the same index.
void outputPositions(const IntervalNode *node, double *positions, int nPoints, int offset) {
    if (node->optPolyOrder != -1) {
        const double left = node->leftInterval;
        const double width = node->rightInterval - node->leftInterval;
        for (int j = 0; j < nPoints; ++j)
            positions[offset + j] = left + static_cast<double>(j) * width / nPoints;
        return;
    }
    const int h = nPoints / 2;
    outputPositions(node->leftChild, positions, h, offset);
    outputPositions(node->rightChild, positions, nPoints - h, offset + h);
}

}  // namespace pwpoly
