#include "tree_dump_debug.h"

#include "mex.h"

namespace pwpoly {

void printTreeDebug(const IntervalNode *node, int level, void *reserved) {
    if (!node) return;
    printTreeNodeDebug(node, level, reserved);
    printTreeDebug(node->leftChild, level + 1, reserved);
    printTreeDebug(node->rightChild, level + 1, reserved);
}

void printTreeNodeDebug(const IntervalNode *node, int level, void * /*reserved*/) {
    mexPrintf("\nLevel = %d, nObs = %d, left interval = %f, right interval = %f\n", level,
              node->nObs, node->leftInterval, node->rightInterval);
    mexPrintf("\tmaxPolyOrder = %d, optPolyOrder = %d\n", node->maxPolyOrder, node->optPolyOrder);
    for (int k = 1; k <= node->maxPolyOrder; ++k) {
        mexPrintf("%d order poly coeffs:\t", k);
        for (int j = 0; j < k; ++j) mexPrintf("\t%lf", node->coeffs[k - 1][j]);
        mexPrintf("\n");
    }
    mexPrintf("Likelihoods\n");
    for (int i = 0; i < node->maxPolyOrder; ++i) mexPrintf("\t%lf", node->likelihoods[i]);
    mexPrintf("\n");
}

}  // namespace pwpoly
