// Heavy tails (Cauchy, Pareto data): one dyadic tree over the whole range
// cannot resolve the core, since a split with an empty half never survives
// and the core is a tiny part of the range. The front ends' Tails option
// fits the core apart from the tails and mixes the two.
#ifndef PWPOLY_TOOLS_HEAVY_TAILS_H
#define PWPOLY_TOOLS_HEAVY_TAILS_H

#include <cstddef>
#include <vector>

#include "progress_line.h"
#include "pwpolydensity_model.h"
#include "support_mapping.h"

namespace pwpoly {

struct Core {
    double lo, hi;
};

// For the sorted x of at least 100 observations: where the range is more
// than 20 times r = b - a, a and b the observations k+1 and n-k in order
// (k = n / 100), the core [a - r/2, b + r/2] and true; else false.
bool heavyTailCore(const std::vector<double> &x, Core &core);

// What the command line gave for the fits; the rest is each part's default.
struct PartSettings {
    bool havePenalty;
    double penalty;
    bool haveOrder;
    int maxPolyOrder;
    bool haveBins;
    int nBins;
    int nWindows;  // 0: auto
};

// The mixture of the core's observations of the sorted x, fitted as raw
// data with the automatic support are (plain on the core's own support
// where that is one piece, else on windows around the core), and the other
// observations fitted plainly on the support, each part weighted by its
// share of the observations; the front ends' coreAndTails. Returns the
// model library's status, with a message on failure.
int fitCoreAndTails(const std::vector<double> &x, const Core &core, const Support &support,
                    const PartSettings &given, pwpolyModel **model, char *message,
                    std::size_t messageSize, ProgressLine *progress = nullptr);

}  // namespace pwpoly

#endif
