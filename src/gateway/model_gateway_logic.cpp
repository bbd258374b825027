/*
 * Resolves the names and numbers of a call to pwPolyDensityModel without using any host type.
 * Commands and function names are looked up in constant tables by exact comparison, and a name
 * that is not found gives a marker value instead of an error. The number checks take doubles and
 * report failure by returning false, leaving their result untouched. Wording and raising the
 * errors is left to the caller.
 */
#include "model_gateway_logic.h"

#include <cmath>
#include <cstring>

#include "pwpolydensity_model.h"

namespace pwpoly {

const char *const modelBadCommandId = "pwPolyDensityModel:badCommand";
const char *const modelBadCallId = "pwPolyDensityModel:badCall";
const char *const modelBadInputId = "pwPolyDensityModel:badInput";
const char *const modelBadFunctionId = "pwPolyDensityModel:badFunction";
const char *const modelInvalidFitId = "pwPolyDensityModel:invalidFit";
const char *const modelMalformedId = "pwPolyDensityModel:malformedModel";
const char *const modelOutOfMemoryId = "pwPolyDensityModel:outOfMemory";
const char *const modelInternalErrorId = "pwPolyDensityModel:internalError";
const char *const modelInterruptedId = "pwPolyDensityModel:interrupted";

// Written out by hand for error messages, so a command added to the table below has to be added
// here too.
const char *const modelCommandList =
    "'fit', 'fitwindows', 'mix', 'addatoms', 'cvscores', 'eval', 'integrate', 'draw' or 'pieces'";
const char *const modelFunctionList = "'pdf', 'logpdf', 'cdf', 'sf', 'cumhazard', 'ppf' or 'isf'";

namespace {

// Each entry holds the command, its name, the exact number of inputs with the command included,
// the largest number of outputs and the synopsis.
const ModelCommandEntry commands[] = {
    {ModelCommand::Fit, "fit", 8, 1,
     "text = pwPolyDensityModel('fit', u, nBins, penalty, maxPolyOrder, shifts, lo, hi)"},
    {ModelCommand::FitWindows, "fitwindows", 9, 1,
     "text = pwPolyDensityModel('fitwindows', x, nBins, penalty, maxPolyOrder, windowLo, "
     "windowHi, lo, hi)"},
    {ModelCommand::Mix, "mix", 5, 1,
     "text = pwPolyDensityModel('mix', text1, share1, text2, share2)"},
    {ModelCommand::AddAtoms, "addatoms", 4, 1,
     "text = pwPolyDensityModel('addatoms', text, at, mass)"},
    {ModelCommand::CrossValidate, "cvscores", 6, 1,
     "scores = pwPolyDensityModel('cvscores', u, nBins, maxPolyOrder, folds, penalties)"},
    {ModelCommand::Eval, "eval", 4, 1, "out = pwPolyDensityModel('eval', text, which, points)"},
    {ModelCommand::Integrate, "integrate", 4, 1,
     "out = pwPolyDensityModel('integrate', text, a, b)"},
    {ModelCommand::Draw, "draw", 4, 1, "x = pwPolyDensityModel('draw', text, n, seed)"},
    {ModelCommand::Pieces, "pieces", 2, 6,
     "[pieces, coefficients, info, shifts, windows, atoms] = pwPolyDensityModel('pieces', text)"},
};
const ModelCommandEntry unknownCommand = {ModelCommand::Unknown, "", 0, 0, ""};

struct FunctionName {
    const char *name;
    int which;
};
const FunctionName functions[] = {
    {"pdf", PWPOLY_PDF}, {"logpdf", PWPOLY_LOGPDF},       {"cdf", PWPOLY_CDF},
    {"sf", PWPOLY_SF},   {"cumhazard", PWPOLY_CUMHAZARD}, {"ppf", PWPOLY_PPF},
    {"isf", PWPOLY_ISF},
};

}  // namespace

// Matching is case-sensitive. The reference is to static data, so the caller may keep it.
const ModelCommandEntry &modelCommandNamed(const char *name) {
    for (const ModelCommandEntry &entry : commands)
        if (std::strcmp(entry.name, name) == 0) return entry;
    return unknownCommand;
}

// Returns -1 for an unknown name, which callers detect as a negative value.
int modelFunctionNamed(const char *name) {
    for (const FunctionName &function : functions)
        if (std::strcmp(function.name, name) == 0) return function.which;
    return -1;
}

// With minimum 1, the value 3.0 gives 3, while 0, 2.5 and NaN are refused. Negative infinity is
// refused like any other value below the minimum.
bool wholeNumberFrom(double value, int minimum, int maximum, bool infinityAsMax, int &count) {
    if (infinityAsMax && value == HUGE_VAL) {
        count = maximum;
        return true;
    }
    // NaN fails every comparison.
    if (!(value >= static_cast<double>(minimum) && value <= static_cast<double>(maximum)))
        return false;
    if (std::trunc(value) != value) return false;
    count = static_cast<int>(value);
    return true;
}

// The range test also refuses NaN, so the conversion sees only whole values from 0 to maxSeed.
bool seedFrom(double value, std::uint64_t &seed) {
    if (!(value >= 0.0 && value <= maxSeed) || std::trunc(value) != value) return false;
    seed = static_cast<std::uint64_t>(value);
    return true;
}

}  // namespace pwpoly
