// Where the estimator's points lie on [-1, 1]: the grid points and the
// mapped observations, formed exactly as every evaluator and kernel forms
// them, so that a position computed anywhere has the same bits.
#ifndef PWPOLY_ESTIMATOR_POSITIONS_H
#define PWPOLY_ESTIMATOR_POSITIONS_H

namespace pwpoly {

// The grid position of point i of n, and the mapped position of an
// observation y in [left, right].
inline double gridPoint(int i, int n) { return (static_cast<double>(i) / n) * 2 - 1; }
inline double mappedPoint(double y, double left, double right) {
    return ((y - left) / (right - left)) * 2 - 1;
}

}  // namespace pwpoly

#endif
