// Defaults of the optional inputs, shared by the MEX gateway, the
// command-line tool and the benchmarks so that all pick the same values for
// the same sample.
#ifndef PWPOLY_ESTIMATOR_CALL_DEFAULTS_H
#define PWPOLY_ESTIMATOR_CALL_DEFAULTS_H

#include <cmath>

namespace pwpoly {

// 2^floor(ln n / ln 2), truncated: the largest power of two not above n
// (0 for n = 0).
inline int defaultBinCount(int nData) {
    return static_cast<int>(
        std::pow(2.0, std::floor(std::log(static_cast<double>(nData)) / std::log(2.0))));
}

// 0.5 * ln n; -inf for an empty sample, which the penalty test then rejects.
inline double defaultPenalty(int nData) { return std::log(static_cast<double>(nData)) * 0.5; }

inline int defaultMaxPolyOrder(int nData) { return nData; }

}  // namespace pwpoly

#endif
