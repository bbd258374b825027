// The exact projection sums of a node whose observations are heavily tied
// (rounded data), to the bits of the one-order-at-a-time loop.
#ifndef PWPOLY_ESTIMATOR_TIED_PROJECTION_SUMS_H
#define PWPOLY_ESTIMATOR_TIED_PROJECTION_SUMS_H

namespace pwpoly {

// sums[m] = the loop's sum over j < n of w[j] * T_m(x[j]), m = 0 .. K-1, each
// term and each addition rounded in observation order, where runs of equal
// (x, w) average at least tiedSumsRunLength entries: each run's term is
// added once per entry by repeatedAddition. Returns false (sums untouched)
// where the runs are shorter.
bool tiedProjectionSums(const double *x, const double *w, int n, int K, double *sums);

}  // namespace pwpoly

#endif
