/*
 * Scores each candidate penalty by how well fits made without a fold predict that fold.
 * checkCrossValidation must accept the arguments first, since crossValidationScores tests nothing
 * itself. For each penalty and fold it gathers the other folds' observations, fits them and adds
 * up the log densities of those left out. Every observation is thus scored once per penalty, which
 * makes the scores comparable.
 */
#include "cross_validation.h"

#include <cmath>
#include <vector>

#include "model.h"
#include "model_fit.h"
#include "model_functions.h"

namespace pwpoly {
namespace model {

bool checkCrossValidation(const double *unitData, int nData, int nBins, int maxPolyOrder,
                          int nFolds, const double *penalties, int nPenalties,
                          std::string &reason) {
    if (nFolds < 2 || nFolds > kMaxFolds) {
        reason = "nFolds must be from 2 to " + std::to_string(kMaxFolds);
        return false;
    }
    if (nData < nFolds) {
        reason = "nData must be at least nFolds";
        return false;
    }
    if (nPenalties < 1 || nPenalties > kMaxCandidates) {
        reason = "nPenalties must be from 1 to " + std::to_string(kMaxCandidates);
        return false;
    }
    if (!penalties) {
        reason = "penalties must not be null";
        return false;
    }
    for (int j = 0; j < nPenalties; ++j) {
        if (!(penalties[j] >= 0 && std::isfinite(penalties[j]))) {
            reason = "penalties[" + std::to_string(j) + "] must be finite and >= 0";
            return false;
        }
    }
    // The candidates were checked above, so 0 is passed as the penalty; one shift on [0, 1]
    // matches the fits below.
    return checkFitArguments(unitData, nData, nBins, 0.0, maxPolyOrder, 1, 0.0, 1.0, reason);
}

void crossValidationScores(const double *unitData, int nData, int nBins, int maxPolyOrder,
                           int nFolds, const double *penalties, int nPenalties, double *scores,
                           const ProgressSink *progress) {
    std::vector<double> training;
    training.reserve(static_cast<std::size_t>(nData));
    for (int j = 0; j < nPenalties; ++j) {
        double score = 0;
        for (int f = 0; f < nFolds; ++f) {
            training.clear();
            // With nData 5 and nFolds 2, fold 0 trains on observations 1 and 3 and is scored on 0,
            // 2 and 4.
            for (int i = 0; i < nData; ++i)
                if (i % nFolds != f) training.push_back(unitData[i]);
            Model m;
            const double fits = static_cast<double>(nPenalties) * nFolds;
            // With 3 penalties and 5 folds, the fit for j = 1 and f = 2 starts at 7/15 of the
            // whole and takes 1/15.
            ScaledProgress share{progress, (static_cast<double>(j) * nFolds + f) / fits, 1 / fits};
            const ProgressSink sink = share.sink();
            fitModel(training.data(), static_cast<int>(training.size()), nBins, penalties[j],
                     maxPolyOrder, 1, 0.0, 1.0, m, progress ? &sink : nullptr);
            for (int i = f; i < nData; i += nFolds) {
                const double d = density(m, unitData[i]);
                // A NaN density fails the comparison and scores the floor too.
                score = score + std::log(d > kHeldOutFloor ? d : kHeldOutFloor);
            }
        }
        scores[j] = score;
    }
}

}  // namespace model
}  // namespace pwpoly
