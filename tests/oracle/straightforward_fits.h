// The straightforward form of the fits and of the whole estimate: every order
// of every node fitted step by step, as the reference that the fast fitting
// path must match bit for bit.
#ifndef PWPOLY_TESTS_ORACLE_STRAIGHTFORWARD_FITS_H
#define PWPOLY_TESTS_ORACLE_STRAIGHTFORWARD_FITS_H

#include "tree/interval_tree.h"

namespace pwpoly::oracle {

// Fits every order 1 .. K of every node, each by its own Clenshaw passes.
void fitPolysOnTree(IntervalNode *node, int maxPolyOrder, const double *data);

// Grows the tree as the pipeline does and fits it with the straightforward form.
void growAndFitTree(IntervalNode *root, const double *data, int nData, int maxPolyOrder, int nBins);

// The whole estimate with the straightforward fits.
void computeDensity(const double *data, int nData, double *out, int nBins, double penalty,
                    int maxPolyOrder);

}  // namespace pwpoly::oracle

#endif
