// Trees for the dump tests, grown, fitted and pruned by the real estimator.
#ifndef PWPOLY_TESTS_DIAGNOSTICS_FITTED_TREE_H
#define PWPOLY_TESTS_DIAGNOSTICS_FITTED_TREE_H

#include <vector>

#include "fit/poly_fits.h"
#include "tree/interval_tree.h"
#include "tree/pruning.h"

namespace pwpoly_test {

// Grows the tree over [0, 1] with the given smallest splittable width, fits
// every node and prunes it, as the pipeline does; released on destruction.
struct FittedTree {
    std::vector<double> data;
    pwpoly::IntervalNode *root;

    FittedTree(std::vector<double> observations, double minWidth, int maxPolyOrder, double penalty)
        : data(std::move(observations)), root(new pwpoly::IntervalNode()) {
        const int nData = static_cast<int>(data.size());
        pwpoly::addNode(0.0, 1.0, nData, 0, minWidth, data.data(), root);
        pwpoly::fitPolysOnTree(root, maxPolyOrder, data.data());
        pwpoly::DensityEstPruneTree(root, data.data(), nData, penalty, 0);
    }
    ~FittedTree() { pwpoly::freeTree(root); }
    FittedTree(const FittedTree &) = delete;
    FittedTree &operator=(const FittedTree &) = delete;
};

// Four observations, two in each half, one order per node, no penalty: the
// root (constant 4 on [0, 1]) and its two halves (constant 4 on each) have
// the same likelihood, -4 ln 4, but the halves pay the order cost ln 2 * 3
// twice, so the root keeps its own fit.
inline std::vector<double> evenSample() { return {0.1, 0.4, 0.6, 0.9}; }

// Eight observations in [0, 0.5] and one in (0.5, 1], one order per node, no
// penalty: the halves (constants 16 and 2) beat the root (constant 9):
// 6 ln 2 - 8 ln 16 - ln 2 < 3 ln 2 - 9 ln 9.
inline std::vector<double> leftHeavySample() {
    return {0.1, 0.15, 0.2, 0.25, 0.3, 0.35, 0.4, 0.45, 0.9};
}

}  // namespace pwpoly_test

#endif
