// Searches of a sorted array that start from where the last one ended.
#ifndef PWPOLY_ESTIMATOR_SORTED_SEARCH_H
#define PWPOLY_ESTIMATOR_SORTED_SEARCH_H

#include <algorithm>

namespace pwpoly {

// How many of sorted[0 .. n-1] (ascending) are below v: std::lower_bound's
// count, found by galloping out from hint (any count in [0, n], best the
// last one), so that a run of searches for values that change little costs
// O(log distance) each instead of O(log n).
inline int countBelowFrom(const double *sorted, int n, double v, int hint) {
    int lo, hi;  // the count lies in [lo, hi]
    if (hint < n && sorted[hint] < v) {
        lo = hint + 1;
        hi = lo;
        for (int step = 1; hi < n && sorted[hi] < v; step *= 2) {
            lo = hi + 1;
            hi += step;
        }
        hi = std::min(hi, n);
    } else {
        hi = hint;
        lo = hi;
        for (int step = 1; lo > 0 && !(sorted[lo - 1] < v); step *= 2) {
            hi = lo - 1;
            lo = std::max(lo - step, 0);
        }
    }
    return static_cast<int>(std::lower_bound(sorted + lo, sorted + hi, v) - sorted);
}

}  // namespace pwpoly

#endif
