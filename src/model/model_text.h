// The model as text, version 1:
//
//   pwpolydensity-model 1
//   support <lo> <hi>
//   fit <nData> <nBins> <penalty> <maxPolyOrder> <nShifts>
//   component <k> <shift> <pieceCount>          (nShifts times, k = 0, 1, ..)
//   piece <left> <right> <gridPoints> <order> <c_0> .. <c_order-1>
//   ...                                          (pieceCount lines each)
//   end
//
// Doubles are hexadecimal floats (hex_float.h), integers decimal, one space
// between fields, lines ending in '\n'. The pieces of a component run from 0
// to 1, each starting where the one before ends.
#ifndef PWPOLY_MODEL_MODEL_TEXT_H
#define PWPOLY_MODEL_MODEL_TEXT_H

#include <cstddef>
#include <string>

#include "model.h"

namespace pwpoly {
namespace model {

std::string modelText(const Model &m);

// Reads text[0 .. length-1] into m (its derived fields filled); false with
// "line N: <reason>" when the text is not a model in this format.
bool readModelText(const char *text, std::size_t length, Model &m, std::string &reason);

}  // namespace model
}  // namespace pwpoly

#endif
