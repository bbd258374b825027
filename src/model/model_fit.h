// Fitting a model: the estimate's pruned tree, kept as pieces.
#ifndef PWPOLY_MODEL_MODEL_FIT_H
#define PWPOLY_MODEL_MODEL_FIT_H

#include <string>

#include "common/progress.h"
#include "model.h"

namespace pwpoly {
namespace model {

// Checks the arguments as pwpolyModelFit takes them; false with a one-line
// reason when one is unusable.
bool checkFitArguments(const double *unitData, int nData, int nBins, double penalty,
                       int maxPolyOrder, int nShifts, double lo, double hi, std::string &reason);

// Fits the model of checked arguments. Throws std::bad_alloc when memory
// runs out, after releasing what it allocated.
void fitModel(const double *unitData, int nData, int nBins, double penalty, int maxPolyOrder,
              int nShifts, double lo, double hi, Model &model,
              const ProgressSink *progress = nullptr);

// Checks the arguments as pwpolyModelFitWindows takes them.
bool checkWindowArguments(const double *data, int nData, int nBins, double penalty,
                          int maxPolyOrder, int nWindows, const double *windowLo,
                          const double *windowHi, double lo, double hi, std::string &reason);

// Fits the windowed model of checked arguments; throws std::bad_alloc as
// fitModel does.
void fitWindows(const double *data, int nData, int nBins, double penalty, int maxPolyOrder,
                int nWindows, const double *windowLo, const double *windowHi, double lo, double hi,
                Model &model, const ProgressSink *progress = nullptr);

}  // namespace model
}  // namespace pwpoly

#endif
