#include "bounds/cost_envelope.h"

#include <algorithm>
#include <limits>

namespace pwpoly {
namespace {

const double inf = std::numeric_limits<double>::infinity();

// The first piece from `from` on whose slope is at most `slope` (the slopes
// fall along the pieces).
size_t firstPieceNoSteeperThan(const CostEnvelope &envelope, size_t from, double slope) {
    size_t lo = from, hi = envelope.pieces.size();
    while (lo < hi) {
        const size_t mid = (lo + hi) / 2;
        if (envelope.pieces[mid].slope <= slope)
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo;
}

}  // namespace

CostEnvelope lowerCostEnvelope(const std::vector<CostLine> &lines, double qStart) {
    // Over q increasing the active slopes decrease.
    CostEnvelope envelope{{}, {}, qStart, 0};
    std::vector<CostLine> &hull = envelope.pieces;
    std::vector<double> &breakAt = envelope.startsAt;
    for (const CostLine &l : lines) {
        while (!hull.empty()) {
            const CostLine &top = hull.back();
            const double meet = (l.intercept - top.intercept) / (top.slope - l.slope);
            if (meet <= breakAt.back()) {
                hull.pop_back();
                breakAt.pop_back();
            } else {
                hull.push_back(l);
                breakAt.push_back(meet);
                break;
            }
        }
        if (hull.empty()) {
            hull.push_back(l);
            breakAt.push_back(-inf);
        }
    }
    // Drop the segments that end before qStart.
    size_t &first = envelope.first;
    while (first + 1 < hull.size() && breakAt[first + 1] <= qStart) ++first;
    return envelope;
}

bool reachesEnvelope(const CostEnvelope &envelope, CostLine line) {
    const std::vector<CostLine> &hull = envelope.pieces;
    const std::vector<double> &breakAt = envelope.startsAt;
    const size_t first = envelope.first;
    const double qStart = envelope.qStart;
    const double intercept = line.intercept, slope = line.slope;
    // U(q) - slope q is concave: its maximum is where the active slope
    // falls to `slope` or below.
    const size_t lo = firstPieceNoSteeperThan(envelope, first, slope);
    if (lo == hull.size()) return true;  // every envelope line is steeper: the gap opens as q grows
    double q = lo == first ? qStart : breakAt[lo];
    if (q == -inf) {  // unbounded below: only a line of the same slope can stop it
        if (hull[lo].slope < slope) return true;
        return intercept <= hull[lo].intercept;
    }
    if (lo == first) q = std::max(q, qStart);
    const double envelopeAt = hull[lo].intercept + hull[lo].slope * q;
    return intercept + slope * q <= envelopeAt;
}

bool reachesEnvelopeAtOrBelowZero(const CostEnvelope &envelope, CostLine line) {
    const std::vector<CostLine> &hull = envelope.pieces;
    const std::vector<double> &breakAt = envelope.startsAt;
    const double intercept = line.intercept, slope = line.slope;
    if (hull.empty()) return true;
    const size_t lo = firstPieceNoSteeperThan(envelope, 0, slope);
    if (lo == 0) {  // unbounded below: only a line of the same slope can stop it
        return hull[0].slope < slope || intercept <= hull[0].intercept;
    }
    // The maximum of the envelope minus slope * q, or q = 0 if it lies above.
    const double q = lo == hull.size() ? 0.0 : std::min(breakAt[lo], 0.0);
    const size_t at =
        static_cast<size_t>(std::upper_bound(breakAt.begin(), breakAt.end(), q) - breakAt.begin()) -
        1;
    return intercept + slope * q <= hull[at].intercept + hull[at].slope * q;
}

}  // namespace pwpoly
