#include "tree/pruning.h"

#include <cmath>

#include "common/constants.h"

namespace pwpoly {

void DensityEstPruneTree(IntervalNode *node, const double *data, int nData, double penalty,
                         int depth) {
    if (!node) return;
    if (node->leftChild) DensityEstPruneTree(node->leftChild, data, nData, penalty, depth + 1);
    if (node->rightChild) DensityEstPruneTree(node->rightChild, data, nData, penalty, depth + 1);
    pruneNode(node, penalty);
}

void pruneNode(IntervalNode *node, double penalty) {
    double childrenCost = 0;
    if (node->leftChild) {
        childrenCost = childrenCost + node->leftChild->prunedCost;
    } else {
        childrenCost = realmax;
    }
    if (node->rightChild) {
        childrenCost = childrenCost + node->rightChild->prunedCost;
    } else {
        childrenCost = realmax;
    }

    double bestCost = realmax;
    int bestIndex = 0;
    for (int i = 0; i < node->maxPolyOrder; ++i) {
        const double cost = orderCost(i + 1, penalty, node->likelihoods[i]);
        if (bestCost > cost) {  // strict and ordered: ties keep the lower order, NaN never wins
            bestCost = cost;
            bestIndex = i;
        }
    }

    if (childrenCost < bestCost) {
        node->optPolyOrder = -1;
        node->prunedCost = childrenCost;
    } else {
        node->optPolyOrder = bestIndex + 1;
        node->prunedCost = bestCost;
    }
}

}  // namespace pwpoly
