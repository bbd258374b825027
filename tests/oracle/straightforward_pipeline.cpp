#include "pipeline.h"
#include "straightforward_chebyshev.h"
#include "straightforward_fits.h"
#include "tree/pruning.h"

namespace pwpoly::oracle {

void growAndFitTree(IntervalNode *root, const double *data, int nData, int maxPolyOrder,
                    int nBins) {
    const double a = 1.0 / nBins;
    const double b = 1.0 / nData;
    addNode(0.0, 1.0, nData, 0, a > b ? a : b, data, root);
    oracle::fitPolysOnTree(root, maxPolyOrder, data);
}

namespace {

void treeToEst(const IntervalNode *node, double *out, int nPoints, int offset) {
    if (node->optPolyOrder != -1) {
        oracle::coeffsToEst(nPoints, offset, node->coeffs[node->optPolyOrder - 1],
                            node->optPolyOrder, out);
        return;
    }
    const int h = nPoints / 2;
    treeToEst(node->leftChild, out, h, offset);
    treeToEst(node->rightChild, out, nPoints - h, offset + h);
}

}  // namespace

void computeDensity(const double *data, int nData, double *out, int nBins, double penalty,
                    int maxPolyOrder) {
    IntervalNode *root = new IntervalNode();
    growAndFitTree(root, data, nData, maxPolyOrder, nBins);
    DensityEstPruneTree(root, data, nData, penalty, 0);
    oracle::treeToEst(root, out, nBins, 0);
    const double factor = 1.0 / root->nObs;
    for (int i = 0; i < nBins; ++i) out[i] = factor * out[i];
    freeTree(root);
}

}  // namespace pwpoly::oracle
