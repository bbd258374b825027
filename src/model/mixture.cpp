/*
 * Joins several models on one support into a single windowed model whose components carry shares
 * of the mass. checkMixture must accept the parts before mixModels runs, which reads them without
 * tests of its own. mixModels copies each component, gives plain ones the support as their window
 * and splits a part's share evenly among its components. The parts can change or go afterwards
 * without touching the mixture.
 */
#include "mixture.h"

#include <cmath>
#include <cstdint>

namespace pwpoly {
namespace model {

bool checkMixture(const Model *const *parts, const double *shares, int nParts,
                  std::string &reason) {
    if (nParts < 1 || nParts > kMaxParts) {
        reason = "nParts must be from 1 to " + std::to_string(kMaxParts);
        return false;
    }
    if (!parts || !shares) {
        reason = "parts and shares must not be null";
        return false;
    }
    double total = 0;
    long components = 0;
    for (int p = 0; p < nParts; ++p) {
        const Model *m = parts[p];
        const std::string which = "part " + std::to_string(p);
        if (!m) {
            reason = which + " is null";
            return false;
        }
        // A plain model must have exactly one component; a windowed one may have several.
        if (!m->atoms.empty() || m->mixture || (!m->windowed && m->components.size() != 1)) {
            reason = which + " must be a plain or windowed model without atoms";
            return false;
        }
        // parts[0] can be read here, since round 0 has already found it not null. The ends must be
        // exactly equal.
        if (m->info.lo != parts[0]->info.lo || m->info.hi != parts[0]->info.hi) {
            reason = which + " has another support than part 0";
            return false;
        }
        if (!(shares[p] > 0 && std::isfinite(shares[p]))) {
            reason = "share " + std::to_string(p) + " must be positive and finite";
            return false;
        }
        // A sum that overflows to infinity fails the tolerance test below.
        total = total + shares[p];
        components += static_cast<long>(m->components.size());
    }
    // Each part integrates to 1 over the support, so the mixture integrates
    // to the shares' sum.
    if (!(std::fabs(total - 1) <= 1e-12)) {
        reason = "the shares must sum to 1";
        return false;
    }
    // Every component of every part becomes one of the mixture's, so the limit applies to their
    // sum.
    if (components > kMaxWindows) {
        reason = "the parts have more than " + std::to_string(kMaxWindows) + " components";
        return false;
    }
    return true;
}

// mixed must be a fresh model, as components are appended to it.
void mixModels(const Model *const *parts, const double *shares, int nParts, Model &mixed) {
    mixed.info = parts[0]->info;
    mixed.windowed = true;
    mixed.mixture = true;
    long nData = 0;
    int count = 0;
    for (int p = 0; p < nParts; ++p) {
        const Model &m = *parts[p];
        nData += m.info.nData;
        for (const Component &part : m.components) {
            Component c = part;
            if (!m.windowed) {
                // A plain part lives on the support itself; its weight is
                // formed as a window's, so that a reloaded text has it too.
                c.windowLo = m.info.lo;
                c.windowHi = m.info.hi;
                finishWindow(c, m.info.lo, m.info.hi);
            }
            // A share of 0.6 over 3 components gives 0.2 each.
            c.share = shares[p] / static_cast<double>(m.components.size());
            c.partData = m.info.nData;
            mixed.components.push_back(c);
            ++count;
        }
    }
    mixed.info.nData = nData > INT32_MAX ? INT32_MAX : static_cast<int>(nData);
    // For a mixture nShifts is the component count.
    mixed.info.nShifts = count;
}

}  // namespace model
}  // namespace pwpoly
