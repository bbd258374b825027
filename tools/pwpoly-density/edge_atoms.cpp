/*
 * Counts the exact matches at the hard ends first and erases them only afterwards, so each mass is
 * a share of the original n, and x stays untouched when no end qualifies or too little would
 * remain.
 */
#include "edge_atoms.h"

#include <algorithm>

namespace pwpoly {

std::vector<EdgeAtom> setEdgeAtomsApart(std::vector<double> &x, const SupportChoice &choice,
                                        const Support &support) {
    if (choice.kind != SupportKind::Positive && choice.kind != SupportKind::Unit &&
        choice.kind != SupportKind::Given)
        return {};
    std::vector<double> ends{support.lo};
    if (choice.kind != SupportKind::Positive) ends.push_back(support.hi);
    const long n = static_cast<long>(x.size());
    std::vector<EdgeAtom> atoms;
    long leaving = 0;
    for (double end : ends) {
        const long count = static_cast<long>(std::count(x.begin(), x.end(), end));
        // Integer form of the 1 % rule: n = 1000 needs 10 matches, n = 50 needs the minimum of 3.
        if (count >= 3 && count * 100 >= n) {
            atoms.push_back({end, static_cast<double>(count) / static_cast<double>(n)});
            leaving += count;
        }
    }
    // All or nothing: if both atoms together leave fewer than 2 values, neither is set apart.
    if (atoms.empty() || n - leaving < 2) return {};
    x.erase(std::remove_if(x.begin(), x.end(),
                           [&atoms](double v) {
                               for (const EdgeAtom &a : atoms)
                                   if (v == a.at) return true;
                               return false;
                           }),
            x.end());
    return atoms;
}

}  // namespace pwpoly
