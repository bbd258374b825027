// The model's functions at one point, in the data's units.
#ifndef PWPOLY_MODEL_MODEL_FUNCTIONS_H
#define PWPOLY_MODEL_MODEL_FUNCTIONS_H

#include "model.h"

namespace pwpoly {
namespace model {

// The density of the components (scaled by the share the atoms leave).
double density(const Model &m, double x);
// The mass in [lo, x] and in (x, hi]: the integral of the density from lo
// to x and from x to hi (x clamped to [lo, hi]), plus the atoms at or below
// x and above x.
double cdf(const Model &m, double x);
double survival(const Model &m, double x);
// The mass in [a, b], negative for b < a: the integral of the density with
// the ends clamped, plus the atoms in the closed interval.
double integral(const Model &m, double a, double b);
// The smallest x in [lo, hi] with cdf(x) >= p; lo for p <= cdf(lo), hi when
// cdf(hi) < p; NaN for p outside [0, 1].
double quantile(const Model &m, double p);
// The smallest x in [lo, hi] with survival(x) <= q.
double upperQuantile(const Model &m, double q);

// The mass of a windowed component's density between lo and hi (data units,
// lo <= hi), from its pieces.
double massInside(const Component &c, double lo, double hi);

}  // namespace model
}  // namespace pwpoly

#endif
