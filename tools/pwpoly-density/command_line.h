// The command line of pwpoly-density.
#ifndef PWPOLY_TOOLS_COMMAND_LINE_H
#define PWPOLY_TOOLS_COMMAND_LINE_H

#include <cstdint>
#include <string>

#include "pwpolydensity_model.h"
#include "support_mapping.h"

namespace pwpoly {

struct ToolOptions {
    bool help = false;
    bool version = false;
    bool dumpTree = false;
    bool allowNan = false;
    bool progress = false;  // --progress: the share done on standard error
    bool haveBins = false, havePenalty = false, haveOrder = false, haveSupport = false;
    int nBins = 0;
    double penalty = 0;
    bool penaltyCV = false;  // --penalty cv: chosen by cross-validation
    int maxPolyOrder = 0;
    // Without --support raw data gets the automatic support, as the front ends do.
    SupportChoice support = {SupportKind::Auto, 0, 1};
    const char *path = nullptr;  // null or "-": standard input

    // The fitted model: where to evaluate which function, draws, files.
    const char *atPath = nullptr;  // --at: the points; "-": standard input
    bool haveFunction = false;
    int function = PWPOLY_PDF;  // PWPOLY_PDF .. PWPOLY_PPF
    bool haveShifts = false;
    int nShifts = 1;
    bool haveWindows = false;
    int nWindows = 0;  // --windows: 0 is auto (1 where the plain estimate is one piece, else 48, or
                       // 16 from 8192 observations on)
    bool haveResolution = false;
    double resolution = 0;  // --resolution: the data's rounding step; 0: off
    bool haveAtoms = false;
    bool atoms = true;  // --atoms auto: point masses at a given support's hard ends set apart
    bool haveTails = false;
    bool tails = true;     // --tails auto: the core of heavy-tailed data fitted apart
    long long nDraws = 0;  // --draw; 0: none
    bool haveSeed = false;
    std::uint64_t seed = 0;
    const char *modelOut = nullptr;
    const char *modelIn = nullptr;  // "-": standard input
};

// The name of a --function value ("pdf", "quantile", ...).
const char *functionName(int function);

// Whether the data are read from standard input: no --model-in, and no FILE
// or FILE '-'.
bool dataFromStandardInput(const ToolOptions &options);

// Parses argv[1 ..]; options take their value as the next argument or after
// '=' (--bins 8, --bins=8). Stops at --help or --version. On a bad command
// line, conflicting options included, returns false with a one-line error.
bool parseCommandLine(int argc, char **argv, ToolOptions &options, std::string &error);

}  // namespace pwpoly

#endif
