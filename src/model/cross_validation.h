// The penalty chosen by held-out log-likelihood, the way kernel users pick a
// bandwidth by cross-validation: each candidate's plain fits on all folds
// but one, scored on the fold left out.
#ifndef PWPOLY_MODEL_CROSS_VALIDATION_H
#define PWPOLY_MODEL_CROSS_VALIDATION_H

#include <string>

#include "common/progress.h"

namespace pwpoly {
namespace model {

// The density floor of a held-out observation, in unit density: a fit that
// puts nothing where a held-out observation lies scores log of it there
// instead of -inf, so that one far observation does not rule out every
// candidate.
constexpr double kHeldOutFloor = 1e-6;

// The most folds and candidates a call takes.
constexpr int kMaxFolds = 100;
constexpr int kMaxCandidates = 64;

bool checkCrossValidation(const double *unitData, int nData, int nBins, int maxPolyOrder,
                          int nFolds, const double *penalties, int nPenalties, std::string &reason);

// scores[j]: for fold f = 0 .. nFolds-1 in turn (observation i, in the
// sorted order, is in fold i mod nFolds), the plain fit of the other folds
// with penalties[j], and the sum in order over the fold's observations of
// log(max(density, kHeldOutFloor)). Throws std::bad_alloc as a fit does.
void crossValidationScores(const double *unitData, int nData, int nBins, int maxPolyOrder,
                           int nFolds, const double *penalties, int nPenalties, double *scores,
                           const ProgressSink *progress = nullptr);

}  // namespace model
}  // namespace pwpoly

#endif
