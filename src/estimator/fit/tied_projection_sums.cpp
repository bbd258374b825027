/*
 * Forms K weighted Chebyshev sums one run of identical neighbouring (x, w) pairs at a time,
 * repeatedAddition adding each run's term count times, or returns false when runs are too many.
 */
#include "fit/tied_projection_sums.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "common/tuning.h"
#include "fit/repeated_subtraction.h"

namespace pwpoly {

bool tiedProjectionSums(const double *x, const double *w, int n, int K, double *sums) {
    if (n <= 0 || K <= 0) return false;
    // Compares bytes, not values: 0.0 and -0.0 split a run, while NaNs with equal bits share one.
    const auto sameEntry = [x, w](int j) {
        return std::memcmp(&x[j], &x[j - 1], sizeof(double)) == 0 &&
               std::memcmp(&w[j], &w[j - 1], sizeof(double)) == 0;
    };
    const int mostRuns = n / tuning::tiedSumsRunLength;
    std::vector<int> runStart{0};
    for (int j = 1; j < n; ++j) {
        if (sameEntry(j)) continue;
        // Were the run length 8, n = 100 would allow 12 runs; the 13th returns false with sums
        // still unwritten.
        if (static_cast<int>(runStart.size()) >= mostRuns) return false;
        runStart.push_back(j);
    }
    // End sentinel: the last run's count is then a difference too.
    runStart.push_back(n);
    for (int m = 0; m < K; ++m) sums[m] = 0;
    // As the loop's kernels form them: T_0 = 1, T_1 = x, then
    // T_(m+1) = (x + x) T_m - T_(m-1), each term w T_m.
    for (std::size_t r = 0; r + 1 < runStart.size(); ++r) {
        // Runs go in array order, since rounded sums depend on it.
        const int j = runStart[r];
        const std::int64_t count = runStart[r + 1] - j;
        const double xj = x[j], wj = w[j], x2 = xj + xj;
        sums[0] = repeatedAddition(sums[0], wj * 1.0, count);
        if (K < 2) continue;
        sums[1] = repeatedAddition(sums[1], wj * xj, count);
        double previous = 1.0, current = xj;
        for (int m = 2; m < K; ++m) {
            const double t = x2 * current - previous;
            sums[m] = repeatedAddition(sums[m], wj * t, count);
            previous = current;
            current = t;
        }
    }
    return true;
}

}  // namespace pwpoly
