// The tool's mapping of raw data onto [0, 1] and of the estimate back into
// data units, the same as the front ends': sort, choose the support [lo, hi],
// u = (x - lo) / (hi - lo); positions lo + (hi - lo) * t, density f / (hi - lo).
#ifndef PWPOLY_TOOLS_SUPPORT_MAPPING_H
#define PWPOLY_TOOLS_SUPPORT_MAPPING_H

#include <string>
#include <vector>

namespace pwpoly {

struct EdgeAtom;

enum class SupportKind {
    None,      // the data is taken as it is, expected in [0, 1]
    Auto,      // the data's range widened by 5 % of it on each side
    Positive,  // [0, max + 5 % of max]
    Unit,      // [0, 1]
    Given,     // [lo, hi] as given
};

struct SupportChoice {
    SupportKind kind = SupportKind::None;
    double lo = 0;  // for Given
    double hi = 1;
};

struct Support {
    double lo;
    double hi;
};

// Sorts x ascending, chooses the support, checks that it is usable and holds
// every value, and replaces x by the unit positions u. With resolution > 0
// each run of equal values is first spread over its rounding cell (cut at a
// given support's ends; the automatic and 'positive' supports then follow the
// spread data). With atoms non-null, the observations at a hard end that
// make an atom (edge_atoms.h) leave x and are listed there. Without
// resolution, tied is then the number of the observations left that share
// their value with another. kind must not be None. On failure returns false
// with a one-line error and leaves x sorted.
bool mapOntoUnitInterval(std::vector<double> &x, const SupportChoice &choice, double resolution,
                         Support &support, long &tied, std::string &error,
                         std::vector<double> *sortedData = nullptr,
                         std::vector<EdgeAtom> *atoms = nullptr);

// The front ends' windows of a fit on count windows around the sorted data
// x (in data units, before the mapping) for the support choice and its
// support: window k (t = k / count) is [a - r (0.02 + 0.3 t),
// b + r (0.02 + 0.3 (1 - t))] for the automatic support (a, b the data's
// range, r = b - a, or max(1, |a|) when that is 0), [0, b + b (0.02 + 0.3 t)]
// for 'positive' and [lo - w (0.3 t), hi + w (0.3 (1 - t))] otherwise
// (w = hi - lo). False with a one-line error when a window overflows.
bool windowsAround(const std::vector<double> &x, const SupportChoice &choice,
                   const Support &support, int count, std::vector<double> &windowLo,
                   std::vector<double> &windowHi, std::string &error);

// The shortest text that reads back as the same double.
std::string shortestText(double value);

}  // namespace pwpoly

#endif
