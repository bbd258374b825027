// Text dump of the pieces of a pruned tree, to a stream the caller supplies.
#ifndef PWPOLY_DIAGNOSTICS_TREE_DUMP_H
#define PWPOLY_DIAGNOSTICS_TREE_DUMP_H

#include <ostream>

#include "tree/interval_tree.h"

namespace pwpoly {

// One record per piece of the pruned estimate, left to right: descends
// through split nodes (optPolyOrder < 0) and prints each node that keeps its
// own fit, nothing below it. A null node prints nothing.
void printTree(const IntervalNode *node, std::ostream &stream);

// One record for `node` (not null):
//   "Interval [%f,%f], polynomial order = %d\n" with the bounds and optPolyOrder,
//   "\tChebyshev polynomial coefficients:\t",
//   "%lf\t" for each coefficient of the chosen order, then "\n".
// A split node prints -1 and no coefficient; its coeffs are not read.
void printTreeNode(const IntervalNode *node, std::ostream &stream);

}  // namespace pwpoly

#endif
