// The command line of pwpoly-density.
#ifndef PWPOLY_TOOLS_COMMAND_LINE_H
#define PWPOLY_TOOLS_COMMAND_LINE_H

#include <string>

#include "support_mapping.h"

namespace pwpoly {

struct ToolOptions {
    bool help = false;
    bool version = false;
    bool dumpTree = false;
    bool allowNan = false;
    bool haveBins = false, havePenalty = false, haveOrder = false;
    int nBins = 0;
    double penalty = 0;
    int maxPolyOrder = 0;
    SupportChoice support;
    const char *path = nullptr;  // null or "-": standard input
};

// Parses argv[1 ..]; options take their value as the next argument or after
// '=' (--bins 8, --bins=8). Stops at --help or --version. On a bad command
// line returns false with a one-line error.
bool parseCommandLine(int argc, char **argv, ToolOptions &options, std::string &error);

}  // namespace pwpoly

#endif
