// Fixture of the layer check: a fit header that may include the tree.
#include "tree/node.h"
