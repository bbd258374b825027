// Small trees built by hand or grown from data, shared by the estimator tests.
#ifndef PWPOLY_TESTS_TREE_FIXTURES_H
#define PWPOLY_TESTS_TREE_FIXTURES_H

#include <initializer_list>
#include <vector>

#include "tree/interval_tree.h"

namespace pwpoly::testing {

// Grows a tree over data (size n) on [0, 1] with the given minWidth.
inline IntervalNode *growTree(const std::vector<double> &data, double minWidth) {
    IntervalNode *root = new IntervalNode();
    addNode(0.0, 1.0, static_cast<int>(data.size()), 0, minWidth, data.data(), root);
    return root;
}

// A node over [left, right] with the given likelihoods and, for each order k,
// the coefficients coefficients[k - 1] (zeros where it is short or absent);
// no observations.
inline IntervalNode *makeFittedNode(double left, double right,
                                    const std::vector<double> &likelihoods,
                                    const std::vector<std::vector<double>> &coefficients = {}) {
    IntervalNode *node = new IntervalNode();
    node->leftInterval = left;
    node->rightInterval = right;
    const int K = static_cast<int>(likelihoods.size());
    node->maxPolyOrder = K;
    node->likelihoods = new double[K];
    node->coeffs = new double *[K]();
    for (int k = 1; k <= K; ++k) {
        node->likelihoods[k - 1] = likelihoods[k - 1];
        node->coeffs[k - 1] = new double[k]();
        if (static_cast<int>(coefficients.size()) >= k)
            for (int j = 0; j < k && j < static_cast<int>(coefficients[k - 1].size()); ++j)
                node->coeffs[k - 1][j] = coefficients[k - 1][j];
    }
    return node;
}

inline void attachChildren(IntervalNode *parent, IntervalNode *left, IntervalNode *right) {
    parent->leftChild = left;
    parent->rightChild = right;
}

// Collects the leaves of a tree, left to right.
inline void collectLeaves(IntervalNode *node, std::vector<IntervalNode *> &leaves) {
    if (!node->leftChild && !node->rightChild) {
        leaves.push_back(node);
        return;
    }
    collectLeaves(node->leftChild, leaves);
    collectLeaves(node->rightChild, leaves);
}

}  // namespace pwpoly::testing

#endif
