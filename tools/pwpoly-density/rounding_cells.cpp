#include "rounding_cells.h"

#include <algorithm>
#include <cstddef>

namespace pwpoly {

void spreadOverRoundingCells(std::vector<double> &x, double r, double cutLo, double cutHi) {
    const std::size_t n = x.size();
    for (std::size_t start = 0; start < n;) {
        std::size_t end = start + 1;
        while (end < n && x[end] == x[start]) ++end;
        const double v = x[start];
        const double a = std::max(v - r * 0.5, cutLo);
        const double b = std::min(v + r * 0.5, cutHi);
        const double count = static_cast<double>(end - start);
        for (std::size_t i = start; i < end; ++i)
            x[i] = a + (b - a) * ((static_cast<double>(i - start) + 0.5) / count);
        start = end;
    }
    std::stable_sort(x.begin(), x.end());
}

long countTiedObservations(const std::vector<double> &x) {
    long tied = 0;
    for (std::size_t start = 0; start < x.size();) {
        std::size_t end = start + 1;
        while (end < x.size() && x[end] == x[start]) ++end;
        if (end - start > 1) tied += static_cast<long>(end - start);
        start = end;
    }
    return tied;
}

}  // namespace pwpoly
