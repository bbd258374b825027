// The model module's own logic on plain values: the commands and the names
// of the model's functions, the conversions of whole numbers and seeds, and
// the identifiers of its errors. No host is needed: the binding in
// model_gateway.cpp reads the host's arrays and asks this code what they mean.
#ifndef PWPOLY_GATEWAY_MODEL_GATEWAY_LOGIC_H
#define PWPOLY_GATEWAY_MODEL_GATEWAY_LOGIC_H

#include <cstddef>
#include <cstdint>

namespace pwpoly {

enum class ModelCommand {
    Fit,
    FitWindows,
    Mix,
    AddAtoms,
    CrossValidate,
    Eval,
    Integrate,
    Draw,
    Pieces,
    Unknown
};

struct ModelCommandEntry {
    ModelCommand command;
    const char *name;      // as the caller writes it, e.g. "eval"
    int nInputs;           // the command's name included
    int maxOutputs;        // outputs it can fill
    const char *synopsis;  // the call, for the message of a wrong input count
};

// The command called `name` (exact, lower case); Unknown for any other.
const ModelCommandEntry &modelCommandNamed(const char *name);

// The function of pwpolyModelEvaluate called `name` ("pdf", "logpdf", "cdf",
// "sf", "cumhazard", "ppf", "isf"), or -1.
int modelFunctionNamed(const char *name);

// value as an int when it is a whole number from minimum to maximum;
// infinityAsMax maps +Inf to maximum (maxPolyOrder's "no limit").
bool wholeNumberFrom(double value, int minimum, int maximum, bool infinityAsMax, int &count);

// A seed given as a double: a whole number from 0 to 2^53, where every
// integer is exact, so that the same seed reaches the generator from every
// front end.
bool seedFrom(double value, std::uint64_t &seed);

// Largest seed a double holds exactly with all integers below it: 2^53.
constexpr double maxSeed = 9007199254740992.0;

// Error identifiers, "pwPolyDensityModel:..." for the caller's error handling.
extern const char *const modelBadCommandId;     // no or an unknown command
extern const char *const modelBadCallId;        // wrong number of inputs or outputs
extern const char *const modelBadInputId;       // an input of the wrong class, shape or value
extern const char *const modelBadFunctionId;    // an unknown function name
extern const char *const modelInvalidFitId;     // the fit refused its arguments
extern const char *const modelMalformedId;      // the model's text does not load
extern const char *const modelOutOfMemoryId;    // the library ran out of memory
extern const char *const modelInternalErrorId;  // the library failed otherwise
extern const char *const modelInterruptedId;    // the host's interrupt (Ctrl-C) stopped a fit

// The list of commands for the message of an unknown one.
extern const char *const modelCommandList;
// The list of function names for the message of an unknown one.
extern const char *const modelFunctionList;

}  // namespace pwpoly

#endif
