// Point masses at a given support's hard ends (zeros of a record of
// amounts, readings clipped at a limit), set apart from the fit as the
// front ends' Atoms option does: the series cannot hold a point mass.
#ifndef PWPOLY_TOOLS_EDGE_ATOMS_H
#define PWPOLY_TOOLS_EDGE_ATOMS_H

#include <vector>

#include "support_mapping.h"

namespace pwpoly {

struct EdgeAtom {
    double at, mass;
};

// x sorted ascending, in data units, inside the support. For 'positive' the
// end 0, for 'unit' and a given support both ends: an end that holds at
// least 3 and at least 1 % of the n observations is an atom
// (at, count / n), and its observations leave x, as long as at least 2
// stay. Nothing for the automatic support, which has no hard end.
std::vector<EdgeAtom> setEdgeAtomsApart(std::vector<double> &x, const SupportChoice &choice,
                                        const Support &support);

}  // namespace pwpoly

#endif
