// Constants shared by every stage of the estimator.
#ifndef PWPOLY_ESTIMATOR_CONSTANTS_H
#define PWPOLY_ESTIMATOR_CONSTANTS_H

namespace pwpoly {

constexpr double PI = 3.141592653589793;
// Floor under every value whose logarithm the fits take.
constexpr double realmin = 1e-300;
// Start of every minimum search; cost of a missing child or an unusable fit.
constexpr double realmax = 1e+300;
// Number of grid points on which each fit is checked for negative values.
constexpr int nGrid = 2000;

}  // namespace pwpoly

#endif
