#include "command_line.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cstdint>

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

bool parseCount(const std::string &text, long long &value) {
    const char *begin = text.c_str();
    char *end = nullptr;
    errno = 0;
    value = std::strtoll(begin, &end, 10);
    return end != begin && *end == '\0' && errno != ERANGE;
}

// Digits only: strtoull would take "-1" as 2^64 - 1.
bool parseSeed(const std::string &text, std::uint64_t &value) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
    errno = 0;
    const unsigned long long parsed = std::strtoull(text.c_str(), nullptr, 10);
    if (errno == ERANGE || parsed > UINT64_MAX) return false;
    value = static_cast<std::uint64_t>(parsed);
    return true;
}

struct NamedFunction {
    const char *name;
    int function;
};

const NamedFunction functions[] = {
    {"pdf", PWPOLY_PDF},     {"logpdf", PWPOLY_LOGPDF},       {"cdf", PWPOLY_CDF},
    {"survivor", PWPOLY_SF}, {"cumhazard", PWPOLY_CUMHAZARD}, {"quantile", PWPOLY_PPF},
};

bool isStandardInput(const char *path) { return !path || std::strcmp(path, "-") == 0; }

// The options that cannot go together, checked once all are read.
bool checkCombination(const ToolOptions &options, std::string &error) {
    if (options.modelIn) {
        if (options.path) {
            error = "--model-in takes the place of the data: no input FILE with it";
            return false;
        }
        // What a fit is made with; the model keeps its own.
        const struct {
            bool given;
            const char *name;
        } fitOptions[] = {{options.haveBins, "--bins"},
                          {options.havePenalty, "--penalty"},
                          {options.haveOrder, "--max-order"},
                          {options.haveSupport, "--support"},
                          {options.haveShifts, "--shifts"},
                          {options.dumpTree, "--dump-tree"},
                          {options.haveResolution, "--resolution"},
                          {options.haveWindows, "--windows"},
                          {options.haveAtoms, "--atoms"},
                          {options.haveTails, "--tails"}};
        for (const auto &option : fitOptions) {
            if (option.given) {
                error = std::string("--model-in cannot go with ") + option.name +
                        " (the model was fitted with its own)";
                return false;
            }
        }
        if (!options.atPath && options.nDraws == 0) {
            error = "--model-in needs --at or --draw (a model has no grid of its own)";
            return false;
        }
    }
    if (options.haveWindows && options.nWindows != 1 && options.support.kind == SupportKind::None) {
        error = "--windows cannot go with --support none (the windows are in data units)";
        return false;
    }
    if (options.haveWindows && options.nWindows != 1 && options.nShifts > 1) {
        error = "--windows and --shifts cannot both be above 1";
        return false;
    }
    if (options.penaltyCV && options.support.kind == SupportKind::None) {
        error = "--penalty cv cannot go with --support none (it fits the mapped data)";
        return false;
    }
    if (options.haveTails && options.support.kind == SupportKind::None) {
        error = "--tails cannot go with --support none (the core is in data units)";
        return false;
    }
    if (options.haveAtoms && options.support.kind == SupportKind::None) {
        error = "--atoms cannot go with --support none (an atom is at an end of a given support)";
        return false;
    }
    if (options.haveResolution && options.support.kind == SupportKind::None) {
        error = "--resolution cannot go with --support none (the cells are in data units)";
        return false;
    }
    if (options.atPath && options.nDraws > 0) {
        error = "--at and --draw cannot go together";
        return false;
    }
    if (options.haveFunction && options.nDraws > 0) {
        error = "--function cannot go with --draw (draws are values, not a function of points)";
        return false;
    }
    if (options.haveSeed && options.nDraws == 0) {
        error = "--seed needs --draw";
        return false;
    }
    if (options.function == PWPOLY_PPF && !options.atPath) {
        error = "--function quantile needs --at (the probabilities)";
        return false;
    }
    if (options.modelOut && std::strcmp(options.modelOut, "-") == 0) {
        error = "--model-out needs a file name, not '-' (standard output holds the estimate)";
        return false;
    }
    if (options.atPath && std::strcmp(options.atPath, "-") == 0) {
        if (dataFromStandardInput(options)) {
            error = "--at -: standard input holds the data (give them as FILE)";
            return false;
        }
        if (options.modelIn && std::strcmp(options.modelIn, "-") == 0) {
            error = "--at -: standard input holds the model (--model-in -)";
            return false;
        }
    }
    return true;
}

bool parseSupportEnds(const std::string &loText, const std::string &hiText, ToolOptions &options,
                      std::string &error) {
    double lo = 0, hi = 0;
    if (!parseDouble(loText, lo) || !parseDouble(hiText, hi)) {
        error = "--support needs none, auto, unit, positive or two numbers LO HI, got '" + loText +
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

const char *functionName(int function) {
    for (const NamedFunction &named : functions)
        if (named.function == function) return named.name;
    return "?";
}

bool dataFromStandardInput(const ToolOptions &options) {
    return !options.modelIn && isStandardInput(options.path);
}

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
                          name == "--dump-tree" || name == "--allow-nan" || name == "--progress";
        const bool valued =
            name == "--bins" || name == "--penalty" || name == "--max-order" ||
            name == "--support" || name == "--at" || name == "--function" || name == "--shifts" ||
            name == "--draw" || name == "--seed" || name == "--model-out" || name == "--model-in" ||
            name == "--resolution" || name == "--windows" || name == "--atoms" || name == "--tails";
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
            (name == "--dump-tree"  ? options.dumpTree
             : name == "--progress" ? options.progress
                                    : options.allowNan) = true;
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
        // The value as argv holds it, for the options that keep a file name.
        const char *const valueText = inlineValue ? argv[i] + equals + 1 : argv[i];
        // Keywords are case-insensitive, as the other front ends take them
        // (AUTO, Inf, CV).
        std::string word = value;
        for (char &c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (name == "--bins") {
            if (!parseInt(value, options.nBins) || options.nBins < 1) {
                error = "--bins needs a positive integer, got '" + value + "'";
                return false;
            }
            options.haveBins = true;
        } else if (name == "--penalty") {
            options.penaltyCV = word == "cv";
            if (!options.penaltyCV && !parseDouble(value, options.penalty)) {
                error = "--penalty needs a number or cv, got '" + value + "'";
                return false;
            }
            options.havePenalty = true;
        } else if (name == "--max-order") {
            // inf: no limit, as the other front ends take Inf.
            if (word == "inf") {
                options.maxPolyOrder = INT_MAX;
            } else if (!parseInt(value, options.maxPolyOrder)) {
                error = "--max-order needs an integer or inf, got '" + value + "'";
                return false;
            }
            options.haveOrder = true;
        } else if (name == "--at") {
            options.atPath = valueText;
        } else if (name == "--function") {
            const NamedFunction *found = nullptr;
            for (const NamedFunction &named : functions)
                if (word == named.name) found = &named;
            if (!found) {
                error =
                    "--function needs pdf, logpdf, cdf, survivor, cumhazard or quantile, got '" +
                    value + "'";
                return false;
            }
            options.function = found->function;
            options.haveFunction = true;
        } else if (name == "--shifts") {
            if (!parseInt(value, options.nShifts) || options.nShifts < 1) {
                error = "--shifts needs a positive integer, got '" + value + "'";
                return false;
            }
            options.haveShifts = true;
        } else if (name == "--windows") {
            if (word == "auto") {
                options.nWindows = 0;
            } else if (!parseInt(value, options.nWindows) || options.nWindows < 1 ||
                       options.nWindows > 1024) {
                error = "--windows needs auto or an integer from 1 to 1024, got '" + value + "'";
                return false;
            }
            options.haveWindows = true;
        } else if (name == "--atoms") {
            if (word != "auto" && word != "none") {
                error = "--atoms needs auto or none, got '" + value + "'";
                return false;
            }
            options.atoms = word == "auto";
            options.haveAtoms = true;
        } else if (name == "--tails") {
            if (word != "auto" && word != "none") {
                error = "--tails needs auto or none, got '" + value + "'";
                return false;
            }
            options.tails = word == "auto";
            options.haveTails = true;
        } else if (name == "--resolution") {
            if (!parseDouble(value, options.resolution) || !(options.resolution >= 0) ||
                !std::isfinite(options.resolution)) {
                error = "--resolution needs a finite number >= 0, got '" + value + "'";
                return false;
            }
            options.haveResolution = true;
        } else if (name == "--draw") {
            if (!parseCount(value, options.nDraws) || options.nDraws < 1) {
                error = "--draw needs a positive integer, got '" + value + "'";
                return false;
            }
        } else if (name == "--seed") {
            if (!parseSeed(value, options.seed)) {
                error =
                    "--seed needs an integer from 0 to 18446744073709551615, got '" + value + "'";
                return false;
            }
            options.haveSeed = true;
        } else if (name == "--model-out") {
            options.modelOut = valueText;
        } else if (name == "--model-in") {
            options.modelIn = valueText;
        } else if (word == "none" || word == "auto" || word == "unit" || word == "positive") {
            options.support.kind = word == "none"   ? SupportKind::None
                                   : word == "auto" ? SupportKind::Auto
                                   : word == "unit" ? SupportKind::Unit
                                                    : SupportKind::Positive;
            options.haveSupport = true;
        } else if (inlineValue) {
            // --support=LO,HI
            const std::size_t comma = value.find(',');
            if (comma == std::string::npos) {
                error = "--support= needs none, auto, unit, positive or LO,HI, got '" + value + "'";
                return false;
            }
            if (!parseSupportEnds(value.substr(0, comma), value.substr(comma + 1), options, error))
                return false;
        } else {
            if (i + 1 >= argc) {
                error = "--support needs none, auto, unit, positive or two numbers LO HI, got '" +
                        value + "' alone";
                return false;
            }
            if (!parseSupportEnds(value, argv[++i], options, error)) return false;
        }
    }
    return checkCombination(options, error);
}

}  // namespace pwpoly
