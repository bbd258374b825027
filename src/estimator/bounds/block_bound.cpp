#include "bounds/block_bound.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "bounds/bound_constants.h"
#include "bounds/fit_screening.h"
#include "bounds/screening_bounds.h"

// Step 17 of screening_bounds.md, in the order of its sub-steps (a) to (f).
namespace pwpoly {

using namespace bounds;

std::vector<int> angleBlocks(const double *x, int n, int blocks) {
    std::vector<int> start{0};
    if (n < 1) return start;
    blocks = std::max(1, blocks);
    // The edges -cos(pi i / blocks), without the library's cosine (some
    // builds' cosine is not available where the estimator runs, as under
    // an emulator): cos of the step from its Taylor series, the rest by the
    // recurrence cos(i a) = 2 cos(a) cos((i - 1) a) - cos((i - 2) a). Their
    // rounding moves the edges by far less than a block, and any edges give
    // a partition.
    const double step = 3.141592653589793 / blocks, step2 = step * step;
    double cosStep = 1;
    for (int term = 12; term >= 2; term -= 2) cosStep = 1 - step2 / (term * (term - 1.0)) * cosStep;
    double previous = 1, current = cosStep;
    // Each edge by bisection from the last start: the first position at or
    // above it where the positions ascend, and some index past the last
    // start otherwise.
    for (int i = 1; i < blocks; ++i) {
        const double edge = -current;
        const double next = 2 * cosStep * current - previous;
        previous = current;
        current = next;
        int low = start.back(), high = n;
        while (low < high) {
            const int mid = low + (high - low) / 2;
            if (x[mid] < edge)
                low = mid + 1;
            else
                high = mid;
        }
        if (low > start.back() && low < n) start.push_back(low);
    }
    start.push_back(n);
    return start;
}

int blockBoundBlocks(int n, int K) {
    const double wanted = blocksPerRoot * std::sqrt(double(n)) * K / blockBoundOrders;
    return static_cast<int>(std::min(double(mostBlocks), std::max(double(fewestBlocks), wanted)));
}

std::vector<double> blockLikelihoodLowerBounds(KernelLevel level, int n, double width,
                                               const double *a, const double *aError, int K,
                                               int fromOrder, const std::vector<int> &start,
                                               const double *blockSums,
                                               const std::vector<double> &grid) {
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<double> lower(K + 1, -inf);
    fromOrder = std::max(fromOrder, 2);
    if (n < 1 || K < fromOrder) return lower;

    // (a) The blocks, and each block's sums U_bm of T_m(x_j).
    const int B = static_cast<int>(start.size()) - 1;
    std::vector<double> size(B), dot(B, 0.0), dotSize(B, 0.0);
    for (int b = 0; b < B; ++b) size[b] = start[b + 1] - start[b];

    // (b) The exact fit's value s G p + s (1 - G) / 2 with s G and s (1 - G) / 2
    // in their ranges (steps 6 to 9).
    const double count = n;
    const double perWidth = count / width;
    const std::vector<OrderNormalisation> normalisation =
        orderNormalisations(level, {a, aError, K}, perWidth, grid);
    const GrowthSums atEnds = growthSums(a, aError, K, inf);
    // (f) The exact likelihood's own rounding (step 12, any value).
    const double slop =
        likelihoodSumRounding * u * (count + likelihoodSumTerms) * count * clampedTermSize;

    for (int k = 1; k <= K; ++k) {
        const int m = k - 1;
        // (c) Each block's running sum sum_m a_m U_bm, and of its terms' magnitudes.
        const double *sums = &blockSums[static_cast<size_t>(m) * B];
        for (int b = 0; b < B; ++b) {
            const double term = a[m] * sums[b];
            dot[b] = dot[b] + term;
            dotSize[b] = dotSize[b] + std::fabs(term);
        }
        if (k < fromOrder) continue;
        const OrderNormalisation &o = normalisation[k];
        if (!o.certain) continue;
        const double absSum = atEnds.absSum[k];
        // Each computed value lies within valueError of the exact real value
        // (step 15 (f), W = inf), and above -V.
        const double valueError = (valueRelativeRounding * u * (o.sgHigh * absSum + o.bHigh) +
                                   clenshawError(atEnds, k, o.sgHigh, o.bHigh)) *
                                  (1 + boundArithmetic);
        const double V = (o.sgHigh * absSum + valueError) * (1 + 4 * u);
        // (d) The tangent point of the concave majorant psi.
        const double tangent = std::max(V / tangentShare * (1 + 2 * u), tangentFloor);
        const double logTangent = std::log(tangent);
        // The block means' distance from the exact real ones, per unit of mean:
        // the coefficients' drift, the recurrence and the blocks' summation.
        const double recurrence = chebyshevRecurrenceError(k);
        const double offset = o.bHigh + valueError;
        double sum = 0, sumSize = 0, branchError = 0;
        bool finite = true;
        for (int b = 0; b < B && finite; ++b) {
            const double meanError =
                (o.drift +
                 absSum * (recurrence + summationFactor * (size[b] + 4) * u * (1 + recurrence)) +
                 (2 * k + 2) * u * dotSize[b] / size[b] * (1 + stepRounding * u)) *
                (1 + boundArithmetic);
            const double mean = dot[b] / size[b] + meanError;
            const double scaled = std::max(o.sgLow * mean, o.sgHigh * mean);
            const double y = scaled + offset + 4 * u * (std::fabs(scaled) + offset);
            double psi;
            if (y >= tangent) {
                psi = std::log(y);
            } else {
                psi = logTangent + (y - tangent) / tangent;
                branchError += size[b] * (4 * u * (std::fabs(y) / tangent + 1) +
                                          productLogRounding * std::fabs(logTangent));
            }
            finite = std::isfinite(psi);
            sum = sum + size[b] * psi;
            sumSize += size[b] * std::fabs(psi);
        }
        if (!finite) continue;
        // (e) The sum's own rounding and the library logarithms' error.
        const double sumError =
            ((B + 2) * u * sumSize * (1 + stepRounding * u) + productLogRounding * sumSize +
             logAbsoluteError * count + branchError) *
            (1 + boundArithmetic);
        const double bound = -(sum + sumError) - slop;
        if (std::isfinite(bound)) lower[k] = bound - boundArithmetic * std::fabs(bound);
    }
    return lower;
}

}  // namespace pwpoly
