/*
 * Keeps a model's point masses in a list sorted by position and sums them over a range. addAtom
 * builds the longer list on the side, then stores it together with continuousShare, the factor
 * that makes room for the atoms in the components' density. The three sums read that list and
 * change nothing.
 */
#include "atoms.h"

#include <cmath>

namespace pwpoly {
namespace model {

bool addAtom(Model &m, double at, double mass, std::string &reason) {
    // Written negated so that a NaN position, for which both comparisons are false, is refused
    // too; lo and hi themselves are allowed.
    if (!(at >= m.info.lo && at <= m.info.hi)) {
        reason = "an atom must lie inside the support";
        return false;
    }
    if (!(mass > 0 && mass < 1)) {
        reason = "an atom's mass must be above 0 and below 1";
        return false;
    }
    if (m.atoms.size() >= static_cast<std::size_t>(kMaxAtoms)) {
        reason = "a model takes at most " + std::to_string(kMaxAtoms) + " atoms";
        return false;
    }
    std::size_t place = 0;
    while (place < m.atoms.size() && m.atoms[place].at < at) ++place;
    if (place < m.atoms.size() && m.atoms[place].at == at) {
        reason = "the model has an atom at that point already";
        return false;
    }
    std::vector<Atom> atoms = m.atoms;
    atoms.insert(atoms.begin() + static_cast<std::ptrdiff_t>(place), Atom{at, mass});
    // Two atoms of 0.5 total exactly 1 and are refused below, so continuousShare stays above 0.
    double total = 0;
    for (const Atom &a : atoms) total = total + a.mass;
    // The share is 1 - total, exact for total in [1/2, 1] (Sterbenz) and
    // within half an ulp of 1 otherwise; total itself carries the sum's
    // rounding, (K - 1) u relative for K atoms.
    if (!(total < 1)) {
        reason = "the atoms' masses must sum to less than 1";
        return false;
    }
    m.atoms = atoms;
    m.continuousShare = 1 - total;
    return true;
}

// An atom exactly at x counts here and not in atomsAbove, so the two sums share no atom.
double atomsUpTo(const Model &m, double x) {
    double sum = 0;
    for (const Atom &a : m.atoms)
        if (a.at <= x) sum = sum + a.mass;
    return sum;
}

double atomsAbove(const Model &m, double x) {
    double sum = 0;
    for (const Atom &a : m.atoms)
        if (a.at > x) sum = sum + a.mass;
    return sum;
}

double atomsInside(const Model &m, double a, double b) {
    double sum = 0;
    for (const Atom &t : m.atoms)
        if (t.at >= a && t.at <= b) sum = sum + t.mass;
    return sum;
}

}  // namespace model
}  // namespace pwpoly
