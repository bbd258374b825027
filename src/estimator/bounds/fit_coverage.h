// The penalties a fitted tree serves, read by the fits and by the candidate
// selection of the screening.
#ifndef PWPOLY_ESTIMATOR_FIT_COVERAGE_H
#define PWPOLY_ESTIMATOR_FIT_COVERAGE_H

namespace pwpoly {

// Which orders get their coefficients and exact likelihoods.
enum class FitCoverage {
    // Only the orders that one given penalty (>= 0, or +inf) can choose: the
    // tree then serves that penalty alone. The other orders keep a likelihood
    // estimate whose cost under that penalty is surely above a fitted order's.
    OwnPenalty,
    // Every order that any penalty >= 0 (or NaN, or +inf) can choose; the
    // other orders keep a likelihood estimate that no such penalty picks, and
    // no coefficient array (their entry in coeffs is null).
    NonNegativePenalties,
    // The same for every penalty, negative ones included, as long as no
    // order's cost overflows (|penalty| * orders / 2 below about 1e307).
    AllPenalties,
    // Every order, fitted exactly (for the debug dump).
    EveryOrder,
};

}  // namespace pwpoly

#endif
