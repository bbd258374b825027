// pwpoly-density: the density estimate of a sample from the shell.
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "gateway/call_defaults.h"
#include "observation_reader.h"
#include "pipeline.h"
#include "pwpolydensity.h"
#include "tree_dump.h"

namespace {

const char *const usage =
    "Usage: pwpoly-density [options] [FILE]\n"
    "\n"
    "Estimates the probability density of the observations in FILE (or standard\n"
    "input when FILE is absent or '-'): numbers in [0, 1], sorted ascending, one\n"
    "per line or separated by any white space. Prints one line per output point:\n"
    "its position i/nBins and the density there, both with 17 significant digits.\n"
    "\n"
    "Options:\n"
    "  --bins N       number of output points (default: the largest power of two\n"
    "                 not above the number of observations)\n"
    "  --penalty P    complexity penalty per polynomial coefficient, P >= 0\n"
    "                 (default: 0.5 * ln(number of observations))\n"
    "  --max-order K  highest polynomial order per piece (default: the number of\n"
    "                 observations; K <= 1 gives a piecewise constant estimate)\n"
    "  --dump-tree    also print the pieces of the pruned tree to standard error,\n"
    "                 one record per piece from left to right: its interval and\n"
    "                 order, then its Chebyshev coefficients c0, c1, ... on the\n"
    "                 interval mapped onto [-1, 1] (before the division by the\n"
    "                 number of observations); the estimate still goes to\n"
    "                 standard output\n"
    "  --help         print this text\n"
    "\n"
    "For an N that is a power of two, the value on line i is the density at i/N.\n"
    "For other N, each piece evaluates on its own share of the N points: a piece\n"
    "over [L, R] that receives p points evaluates at L + j*(R-L)/p, j = 0..p-1,\n"
    "so the printed position i/N is then only the index scaled to [0, 1).\n";

bool parseInt(const char *text, int &value) {
    char *end = nullptr;
    errno = 0;
    const long parsed = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || errno == ERANGE || parsed < INT_MIN || parsed > INT_MAX)
        return false;
    value = static_cast<int>(parsed);
    return true;
}

bool parseDouble(const char *text, double &value) {
    char *end = nullptr;
    errno = 0;
    value = std::strtod(text, &end);
    return end != text && *end == '\0' && !std::isnan(value);
}

int fail(const std::string &message) {
    std::fprintf(stderr, "pwpoly-density: %s\n", message.c_str());
    return 2;
}

// --dump-tree: called with the pruned tree before it is released.
void dumpPieces(const pwpoly::IntervalNode *root, void *stream) {
    pwpoly::printTree(root, *static_cast<std::ostream *>(stream));
}

}  // namespace

int main(int argc, char **argv) {
    bool haveBins = false, havePenalty = false, haveOrder = false, dumpTree = false;
    int nBins = 0, maxPolyOrder = 0;
    double penalty = 0;
    const char *path = nullptr;

    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool takesValue = arg == "--bins" || arg == "--penalty" || arg == "--max-order";
        if (arg == "--help" || arg == "-h") {
            std::fputs(usage, stdout);
            return 0;
        }
        if (arg == "--dump-tree") {
            dumpTree = true;
        } else if (takesValue) {
            if (i + 1 >= argc) return fail(arg + " needs a value");
            const char *value = argv[++i];
            if (arg == "--bins") {
                if (!parseInt(value, nBins) || nBins < 0)
                    return fail("--bins needs a non-negative integer, got '" + std::string(value) + "'");
                haveBins = true;
            } else if (arg == "--penalty") {
                if (!parseDouble(value, penalty))
                    return fail("--penalty needs a number, got '" + std::string(value) + "'");
                havePenalty = true;
            } else {
                if (!parseInt(value, maxPolyOrder))
                    return fail("--max-order needs an integer, got '" + std::string(value) + "'");
                haveOrder = true;
            }
        } else if (arg.size() > 1 && arg[0] == '-' && arg != "-") {
            return fail("unknown option '" + arg + "' (see --help)");
        } else if (path) {
            return fail("only one input file may be given");
        } else {
            path = argv[i];
        }
    }

    std::vector<double> data;
    std::string error;
    const bool fromStdin = !path || std::strcmp(path, "-") == 0;
    const std::string source = fromStdin ? "standard input" : path;
    if (fromStdin) {
        if (!pwpoly::readObservations(std::cin, data, error)) return fail(source + ": " + error);
    } else {
        std::ifstream file(path);
        if (!file) return fail("cannot open '" + source + "': " + std::strerror(errno));
        if (!pwpoly::readObservations(file, data, error)) return fail(source + ": " + error);
    }
    if (data.empty()) return fail(source + ": no observations read");
    if (data.size() > static_cast<size_t>(INT_MAX)) return fail("too many observations");

    const int nData = static_cast<int>(data.size());
    if (!haveBins) nBins = pwpoly::defaultBinCount(nData);
    if (!havePenalty) penalty = pwpoly::defaultPenalty(nData);
    if (!haveOrder) maxPolyOrder = pwpoly::defaultMaxPolyOrder(nData);
    if (penalty < 0) return fail("The penalty must be positive.");

    for (int i = 1; i < nData; ++i) {
        if (!(data[i - 1] <= data[i])) {
            std::fprintf(stderr,
                         "pwpoly-density: warning: observation %d is below its predecessor; the "
                         "estimator assumes sorted data\n",
                         i + 1);
            break;
        }
    }

    std::vector<double> out(static_cast<size_t>(nBins));
    if (dumpTree) {
        const pwpoly::TreeInspector inspector = {dumpPieces, &std::cerr};
        try {
            pwpoly::computeDensityOrThrow(data.data(), nData, out.data(), nBins, penalty,
                                          maxPolyOrder, &inspector);
        } catch (const std::bad_alloc &) {
            return fail("out of memory");
        }
    } else if (computeDensityChecked(data.data(), nData, out.data(), nBins, penalty,
                                     maxPolyOrder) != PWPOLY_OK) {
        return fail("out of memory");
    }
    for (int i = 0; i < nBins; ++i)
        std::printf("%.17g %.17g\n", static_cast<double>(i) / nBins, out[static_cast<size_t>(i)]);
    return std::fflush(stdout) == 0 ? 0 : fail("cannot write the output");
}
