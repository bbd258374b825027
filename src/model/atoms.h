// Point masses of a model: an atom at a support end (zeros of a rainfall
// record, readings clipped at a limit) is mass the series cannot hold, so it
// is kept beside them.
#ifndef PWPOLY_MODEL_ATOMS_H
#define PWPOLY_MODEL_ATOMS_H

#include <string>

#include "model.h"

namespace pwpoly {
namespace model {

// The most atoms a model takes.
constexpr int kMaxAtoms = 1024;

// Adds mass at the point at, keeping the atoms ascending, and sets the
// share left to the components. False, with the reason and m unchanged,
// unless at is inside the support and no atom's position, mass is in
// (0, 1), and the masses stay below 1 in sum.
bool addAtom(Model &m, double at, double mass, std::string &reason);

// The atoms' masses at or below x, above x, and inside [a, b], summed in
// ascending position.
double atomsUpTo(const Model &m, double x);
double atomsAbove(const Model &m, double x);
double atomsInside(const Model &m, double a, double b);

}  // namespace model
}  // namespace pwpoly

#endif
