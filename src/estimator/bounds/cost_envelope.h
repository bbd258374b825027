// Step 13 of screening_bounds.md: the lower envelope of the orders' upper cost
// lines over q = penalty / 2, and whether an order's lower cost line reaches it
// for some q in the range served.
#ifndef PWPOLY_ESTIMATOR_COST_ENVELOPE_H
#define PWPOLY_ESTIMATOR_COST_ENVELOPE_H

#include <cstddef>
#include <vector>

namespace pwpoly {

// The cost intercept + slope * q.
struct CostLine {
    double slope, intercept;
};

// The lowest of a set of lines at every q: piece i is the lowest from
// startsAt[i] on (startsAt[0] = -inf) until startsAt[i + 1]. The slopes fall
// along the pieces. Pieces before `first` end at or before qStart, where the
// range of q served starts.
struct CostEnvelope {
    std::vector<CostLine> pieces;
    std::vector<double> startsAt;
    double qStart;
    size_t first;
};

// The envelope of `lines`, given in order of strictly falling slope, over
// q >= qStart (0, or -inf for every q). A line meeting the last piece kept
// at or before that piece's start replaces it (so of three lines through one
// point the middle one is dropped, and of two parallel lines the later is
// kept if lower, and stays as a piece starting at +inf if higher); a NaN
// meeting point (equal or infinite intercepts) keeps the line, starting at NaN.
CostEnvelope lowerCostEnvelope(const std::vector<CostLine> &lines, double qStart);

// Whether the line reaches the envelope (lies at or below it) at some
// q >= qStart. An empty envelope (no upper line) is reached by every line.
bool reachesEnvelope(const CostEnvelope &envelope, CostLine line);

// Whether the line reaches the envelope at some q <= 0, whatever qStart. An
// empty envelope is reached by every line.
bool reachesEnvelopeAtOrBelowZero(const CostEnvelope &envelope, CostLine line);

}  // namespace pwpoly

#endif
