// Node-by-node dump of a fitted tree through the host's console print
// (mexPrintf), for a debug build of the module.
#ifndef PWPOLY_DIAGNOSTICS_TREE_DUMP_DEBUG_H
#define PWPOLY_DIAGNOSTICS_TREE_DUMP_DEBUG_H

#include "tree/interval_tree.h"

namespace pwpoly {

// Pre-order walk over every node, whatever its decision: the node with
// `level`, then its left subtree and its right subtree with level + 1.
// `reserved` is only handed on, never read. A null node prints nothing.
void printTreeDebug(const IntervalNode *node, int level, void *reserved);

// One record for `node` (not null), opening with an empty line: its level,
// observation count and interval, its fitted and chosen orders, the
// coefficients of every fitted order and the likelihood of every order.
// A node that carries no fits yet (maxPolyOrder 0) prints no coefficient and
// no likelihood, and its (null) arrays are not read.
void printTreeNodeDebug(const IntervalNode *node, int level, void *reserved);

}  // namespace pwpoly

#endif
