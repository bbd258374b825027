#include "command_line.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace pwpoly {

namespace {

bool parseInt(const std::string &text, int &value) {
    const char *begin = text.c_str();
    char *end = nullptr;
    errno = 0;
    const long parsed = std::strtol(begin, &end, 10);
    if (end == begin || *end != '\0' || errno == ERANGE || parsed < INT_MIN || parsed > INT_MAX)
        return false;
    value = static_cast<int>(parsed);
    return true;
}

bool parseDouble(const std::string &text, double &value) {
    const char *begin = text.c_str();
    char *end = nullptr;
    value = std::strtod(begin, &end);
    return end != begin && *end == '\0' && !std::isnan(value);
}

bool parseSupportEnds(const std::string &loText, const std::string &hiText, ToolOptions &options,
                      std::string &error) {
    double lo = 0, hi = 0;
    if (!parseDouble(loText, lo) || !parseDouble(hiText, hi)) {
        error = "--support needs auto, unit, positive or two numbers LO HI, got '" + loText +
                "' '" + hiText + "'";
        return false;
    }
    if (!(std::isfinite(lo) && std::isfinite(hi) && lo < hi)) {
        error = "the support must be two finite values lo < hi";
        return false;
    }
    options.support = {SupportKind::Given, lo, hi};
    return true;
}

}  // namespace

bool parseCommandLine(int argc, char **argv, ToolOptions &options, std::string &error) {
    bool onlyFiles = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (onlyFiles || arg == "-" || arg.empty() || arg[0] != '-') {
            if (options.path) {
                error = "only one input file may be given";
                return false;
            }
            options.path = argv[i];
            continue;
        }
        if (arg == "--") {
            onlyFiles = true;
            continue;
        }
        const std::size_t equals = arg.find('=');
        const bool inlineValue = arg.compare(0, 2, "--") == 0 && equals != std::string::npos;
        const std::string name = inlineValue ? arg.substr(0, equals) : arg;
        const bool flag = name == "--help" || name == "-h" || name == "--version" ||
                          name == "--dump-tree" || name == "--allow-nan";
        const bool valued =
            name == "--bins" || name == "--penalty" || name == "--max-order" || name == "--support";
        if (!flag && !valued) {
            error = "unknown option '" + arg + "' (see --help)";
            return false;
        }
        if (flag) {
            if (inlineValue) {
                error = "option '" + name + "' takes no value";
                return false;
            }
            if (name == "--help" || name == "-h") {
                options.help = true;
                return true;
            }
            if (name == "--version") {
                options.version = true;
                return true;
            }
            (name == "--dump-tree" ? options.dumpTree : options.allowNan) = true;
            continue;
        }
        std::string value;
        if (inlineValue) {
            value = arg.substr(equals + 1);
        } else if (i + 1 < argc) {
            value = argv[++i];
        } else {
            error = name + " needs a value";
            return false;
        }
        if (name == "--bins") {
            if (!parseInt(value, options.nBins) || options.nBins < 0) {
                error = "--bins needs a non-negative integer, got '" + value + "'";
                return false;
            }
            options.haveBins = true;
        } else if (name == "--penalty") {
            if (!parseDouble(value, options.penalty)) {
                error = "--penalty needs a number, got '" + value + "'";
                return false;
            }
            options.havePenalty = true;
        } else if (name == "--max-order") {
            if (!parseInt(value, options.maxPolyOrder)) {
                error = "--max-order needs an integer, got '" + value + "'";
                return false;
            }
            options.haveOrder = true;
        } else if (value == "auto" || value == "unit" || value == "positive") {
            options.support.kind = value == "auto"   ? SupportKind::Auto
                                   : value == "unit" ? SupportKind::Unit
                                                     : SupportKind::Positive;
        } else if (inlineValue) {
            // --support=LO,HI
            const std::size_t comma = value.find(',');
            if (comma == std::string::npos) {
                error = "--support= needs auto, unit, positive or LO,HI, got '" + value + "'";
                return false;
            }
            if (!parseSupportEnds(value.substr(0, comma), value.substr(comma + 1), options, error))
                return false;
        } else {
            if (i + 1 >= argc) {
                error = "--support needs auto, unit, positive or two numbers LO HI, got '" + value +
                        "' alone";
                return false;
            }
            if (!parseSupportEnds(value, argv[++i], options, error)) return false;
        }
    }
    return true;
}

}  // namespace pwpoly
