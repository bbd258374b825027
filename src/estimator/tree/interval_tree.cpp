#include "tree/interval_tree.h"

namespace pwpoly {

namespace {

void growSubtree(IntervalNode *node, double minWidth, const double *data) {
    if (!splitNode(node, minWidth, data)) return;
    growSubtree(node->leftChild, minWidth, data);
    growSubtree(node->rightChild, minWidth, data);
}

}  // namespace

void addNode(double leftInterval, double rightInterval, int nObs, int firstObs, double minWidth,
             const double *data, IntervalNode *node) {
    setUnfittedLeaf(leftInterval, rightInterval, nObs, firstObs, node);
    growSubtree(node, minWidth, data);
}

void setUnfittedLeaf(double leftInterval, double rightInterval, int nObs, int firstObs,
                     IntervalNode *node) {
    node->leftInterval = leftInterval;
    node->rightInterval = rightInterval;
    node->nObs = nObs;
    node->firstObs = firstObs;
    node->maxPolyOrder = 0;
    node->coeffs = nullptr;
    node->likelihoods = nullptr;
    node->leftChild = nullptr;
    node->rightChild = nullptr;
}

bool splitNode(IntervalNode *node, double minWidth, const double *data) {
    const double leftInterval = node->leftInterval, rightInterval = node->rightInterval;
    const int nObs = node->nObs, firstObs = node->firstObs;
    const double width = rightInterval - leftInterval;
    if (!(nObs > 0 && width >= minWidth)) return false;

    const double midpoint = width * 0.5 + leftInterval;
    const int k = countObsBelowThresh(data, firstObs, nObs, midpoint);
    // Children are zero-initialised and linked before they are filled, so that
    // an allocation failure leaves a tree freeTree can release.
    node->leftChild = new IntervalNode();
    node->rightChild = new IntervalNode();
    setUnfittedLeaf(leftInterval, midpoint, k, firstObs, node->leftChild);
    setUnfittedLeaf(midpoint, rightInterval, nObs - k, firstObs + k, node->rightChild);
    return true;
}

int countObsBelowThresh(const double *data, int firstObs, int nObs, double threshold) {
    int count = 0;
    int i = firstObs;
    while (i < firstObs + nObs) {
        if (data[i] <= threshold) {
            ++count;
            ++i;
        } else {
            break;  // also for NaN: the comparison is false
        }
    }
    return count;
}

void freeTree(IntervalNode *node) {
    if (node->leftChild) freeTree(node->leftChild);
    if (node->rightChild) freeTree(node->rightChild);
    if (node->coeffs) {
        for (int k = 0; k < node->maxPolyOrder; ++k) delete[] node->coeffs[k];
        delete[] node->coeffs;
    }
    delete[] node->likelihoods;
    delete node;
}

}  // namespace pwpoly
