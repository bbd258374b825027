#include "support_mapping.h"

#include <algorithm>
#include <charconv>
#include <cfloat>
#include <cmath>

#include "edge_atoms.h"
#include "rounding_cells.h"

namespace pwpoly {

std::string shortestText(double value) {
    char text[64];
    const std::to_chars_result result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

namespace {

// An observation exactly at an end of a node adds no weight to the
// projections, and the data's own extremes would be the ends of the root:
// the 5 % margin keeps every observation strictly inside.
Support automaticSupport(double a, double b) {
    double r = b - a;
    if (r == 0) r = std::max(1.0, std::fabs(a));
    const double lo = a - 0.05 * r;
    const double hi = b + 0.05 * r;
    return {lo, hi};
}

// The support of the sorted x for the choice, before any check.
bool chooseSupport(const std::vector<double> &x, const SupportChoice &choice, Support &support,
                   std::string &error) {
    const double a = x.front(), b = x.back();
    switch (choice.kind) {
        case SupportKind::Auto:
            support = automaticSupport(a, b);
            break;
        case SupportKind::Positive:
            if (!(b > 0)) {
                error = "--support positive needs a largest observation above 0, got " +
                        shortestText(b);
                return false;
            }
            support = {0, b + 0.05 * b};
            break;
        case SupportKind::Unit:
            support = {0, 1};
            break;
        case SupportKind::Given:
        case SupportKind::None:
            support = {choice.lo, choice.hi};
            break;
    }
    return true;
}

bool checkSupport(const std::vector<double> &x, const SupportChoice &choice, const Support &support,
                  std::string &error) {
    const double lo = support.lo, hi = support.hi;
    if (!(std::isfinite(lo) && std::isfinite(hi) && lo < hi)) {
        error = choice.kind == SupportKind::Auto
                    ? "the range of the data is too wide to map onto [0, 1] in double precision"
                    : "the support must be two finite values lo < hi";
        return false;
    }
    // Finite ends whose distance overflows would map every value onto 0.
    if (!std::isfinite(hi - lo)) {
        error = choice.kind == SupportKind::Auto
                    ? "the range of the data is too wide to map onto [0, 1] in double precision"
                    : "the support [" + shortestText(lo) + ", " + shortestText(hi) +
                          "] is too wide: hi - lo overflows";
        return false;
    }
    // A subnormal width: 1 / width, the density's scale, overflows.
    if (hi - lo < DBL_MIN) {
        error = "the support [" + shortestText(lo) + ", " + shortestText(hi) +
                "] is narrower than the smallest normal double";
        return false;
    }
    const long outside =
        std::count_if(x.begin(), x.end(), [lo, hi](double v) { return v < lo || v > hi; });
    if (outside > 0) {
        // 'positive' is [0, Inf] to the caller, as the other front ends say.
        error = std::to_string(outside) + " observation(s) lie outside the support [" +
                shortestText(lo) + ", " +
                (choice.kind == SupportKind::Positive ? std::string("Inf") : shortestText(hi)) +
                "]";
        return false;
    }
    return true;
}

}  // namespace

bool mapOntoUnitInterval(std::vector<double> &x, const SupportChoice &choice, double resolution,
                         Support &support, long &tied, std::string &error,
                         std::vector<double> *sortedData, std::vector<EdgeAtom> *atoms) {
    std::sort(x.begin(), x.end());
    tied = 0;
    if (!chooseSupport(x, choice, support, error) || !checkSupport(x, choice, support, error))
        return false;
    if (resolution > 0) {
        // A given end cuts the cells; the automatic and 'positive' upper ends
        // follow the spread data.
        const bool ownLower = choice.kind != SupportKind::Auto;
        const bool ownUpper = ownLower && choice.kind != SupportKind::Positive;
        spreadOverRoundingCells(x, resolution, ownLower ? support.lo : -HUGE_VAL,
                                ownUpper ? support.hi : HUGE_VAL);
        if (!ownUpper &&
            (!chooseSupport(x, choice, support, error) || !checkSupport(x, choice, support, error)))
            return false;
    }
    if (atoms) *atoms = setEdgeAtomsApart(x, choice, support);
    if (resolution == 0) tied = countTiedObservations(x);
    if (sortedData) *sortedData = x;
    const double lo = support.lo, hi = support.hi;
    for (double &v : x) v = (v - lo) / (hi - lo);
    return true;
}

bool windowsAround(const std::vector<double> &x, const SupportChoice &choice,
                   const Support &support, int count, std::vector<double> &windowLo,
                   std::vector<double> &windowHi, std::string &error) {
    windowLo.assign(static_cast<std::size_t>(count), 0.0);
    windowHi.assign(static_cast<std::size_t>(count), 0.0);
    const double a = x.front(), b = x.back();
    for (int k = 0; k < count; ++k) {
        const double t = static_cast<double>(k) / count;
        double lo, hi;
        if (choice.kind == SupportKind::Auto) {
            double r = b - a;
            if (r == 0) r = std::max(1.0, std::fabs(a));
            lo = a - r * (0.02 + 0.3 * t);
            hi = b + r * (0.02 + 0.3 * (1 - t));
        } else if (choice.kind == SupportKind::Positive) {
            lo = 0;
            hi = b + b * (0.02 + 0.3 * t);
        } else {
            const double w = support.hi - support.lo;
            lo = support.lo - w * (0.3 * t);
            hi = support.hi + w * (0.3 * (1 - t));
        }
        if (!std::isfinite(lo) || !std::isfinite(hi) || !std::isfinite(hi - lo)) {
            error = "the windows around the support [" + shortestText(support.lo) + ", " +
                    shortestText(support.hi) + "] are wider than the largest double";
            return false;
        }
        windowLo[static_cast<std::size_t>(k)] = lo;
        windowHi[static_cast<std::size_t>(k)] = hi;
    }
    return true;
}

}  // namespace pwpoly
