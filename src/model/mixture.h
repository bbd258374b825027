// A mixture of models on one support: the core of heavy-tailed data fitted
// apart from its tails, where one dyadic tree over the whole range cannot
// resolve the core (a split with an empty half never survives, and the
// core is a tiny part of the range).
#ifndef PWPOLY_MODEL_MIXTURE_H
#define PWPOLY_MODEL_MIXTURE_H

#include <string>

#include "model.h"

namespace pwpoly {
namespace model {

// The most parts a mixture takes.
constexpr int kMaxParts = 64;

// Checks the parts as pwpolyModelMix takes them; false with a one-line
// reason when one is unusable.
bool checkMixture(const Model *const *parts, const double *shares, int nParts, std::string &reason);

// The mixture of checked parts: every component of part p, in order, with
// share shares[p] / (the part's component count).
void mixModels(const Model *const *parts, const double *shares, int nParts, Model &mixed);

}  // namespace model
}  // namespace pwpoly

#endif
