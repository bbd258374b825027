// Rounded data (ages, scores, readings to 0.1) put whole runs of
// observations on one value, and the estimate of such data is a comb of
// spikes. These spread each run over its rounding cell, with the arithmetic
// of the front ends' Resolution option, and count the ties that call for it.
#ifndef PWPOLY_TOOLS_ROUNDING_CELLS_H
#define PWPOLY_TOOLS_ROUNDING_CELLS_H

#include <vector>

namespace pwpoly {

// x sorted ascending and inside [cutLo, cutHi] (either may be infinite). Each
// run of c equal values v becomes a + (b - a) * ((k + 0.5) / c), k = 0 .. c-1,
// with a = max(v - r * 0.5, cutLo) and b = min(v + r * 0.5, cutHi); x is
// sorted again, since the cells of values closer than r overlap. r > 0.
void spreadOverRoundingCells(std::vector<double> &x, double r, double cutLo, double cutHi);

// The number of observations of the sorted x that share their value with
// another.
long countTiedObservations(const std::vector<double> &x);

}  // namespace pwpoly

#endif
