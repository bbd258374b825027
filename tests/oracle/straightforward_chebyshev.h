// The Chebyshev evaluators in their straightforward form, for the oracle.
#ifndef PWPOLY_TESTS_ORACLE_STRAIGHTFORWARD_CHEBYSHEV_H
#define PWPOLY_TESTS_ORACLE_STRAIGHTFORWARD_CHEBYSHEV_H

#include "tree/interval_tree.h"

namespace pwpoly::oracle {

void coeffsToEst2(int nPoints, int offset, const double *coefficients, int order, double *out);
void coeffsToEst(int nPoints, int offset, const double *coefficients, int order, double *out);
void coeffsToEval2(const double *data, const IntervalNode *node, int order, double *out);
void coeffsToEval(const double *data, const IntervalNode *node, int order, double *out);

}  // namespace pwpoly::oracle

#endif
