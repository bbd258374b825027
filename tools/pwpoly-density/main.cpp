// pwpoly-density: the density estimate of a sample from the shell.
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <iostream>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "call_defaults.h"
#include "command_line.h"
#include "observation_reader.h"
#include "pipeline.h"
#include "support_mapping.h"
#include "tree/output_positions.h"
#include "tree_dump.h"

namespace {

const char *const usage =
    "Usage: pwpoly-density [options] [FILE]\n"
    "\n"
    "Estimates the probability density of the observations in FILE (or standard\n"
    "input when FILE is absent or '-'): numbers separated by white space, any\n"
    "number per line; text from '#' to the end of a line is a comment. Prints one\n"
    "line per output point: its position and the density there, both with 17\n"
    "significant digits.\n"
    "\n"
    "Without --support the numbers should lie in [0, 1], sorted ascending (a\n"
    "warning says what other data did), and are estimated as they are: the\n"
    "printed values are the library's own. With --support they may be any\n"
    "finite values in any order: they are sorted and mapped onto [0, 1] by\n"
    "u = (x - lo) / (hi - lo), and the positions and the density are printed in\n"
    "data units.\n"
    "\n"
    "Options (--name=value works as well as --name value):\n"
    "  --bins N         number of output points (default: the largest power of two\n"
    "                   not above the number of observations)\n"
    "  --penalty P      complexity penalty per polynomial coefficient, P >= 0\n"
    "                   (default: 0.5 * ln(number of observations))\n"
    "  --max-order K    highest polynomial order per piece (default: the number of\n"
    "                   observations; K <= 1 gives a piecewise constant estimate)\n"
    "  --support LO HI  the data's support [LO, HI] (--support=LO,HI); a value\n"
    "                   outside it is an error\n"
    "  --support auto   the data's range widened by 5 % of it on each side\n"
    "  --support positive  [0, max + 5 % of max]; a negative value is an error\n"
    "  --support unit   [0, 1]; a value outside it is an error\n"
    "  --allow-nan      exit with status 0 even when the estimate has NaN values\n"
    "  --dump-tree      also print the pieces of the pruned tree to standard error,\n"
    "                   one record per piece from left to right: its interval and\n"
    "                   order, then its Chebyshev coefficients c0, c1, ... on the\n"
    "                   interval mapped onto [-1, 1] (on [0, 1] and before the\n"
    "                   division by the number of observations); the estimate\n"
    "                   still goes to standard output\n"
    "  --version        print the version\n"
    "  --help           print this text\n"
    "\n"
    "Positions: a piece over [L, R] of [0, 1] that receives p of the N points\n"
    "evaluates at L + j*(R-L)/p, j = 0..p-1; a split gives its lower half\n"
    "floor(p/2) points and its upper half the rest. The printed position is that\n"
    "point (mapped into data units with --support); for an N that is a power of\n"
    "two it is mostly i/N.\n"
    "\n"
    "Exit status: 0 for a usable estimate; 1 when the printed estimate has NaN\n"
    "values (a warning says why; 0 with --allow-nan); 2 for an error, reported on\n"
    "standard error in one line, with nothing printed.\n";

int fail(const std::string &message) {
    std::fprintf(stderr, "pwpoly-density: %s\n", message.c_str());
    return 2;
}

// Needs no memory: for the moments when there is none.
int failOutOfMemory(const char *when) {
    std::fprintf(stderr, "pwpoly-density: out of memory%s\n", when);
    return 2;
}

struct Inspection {
    double *positions;
    int nBins;
    std::ostream *dump;          // null without --dump-tree
    bool keepsNaNPiece = false;  // set by inspectTree
};

bool keepsNaNPiece(const pwpoly::IntervalNode *node) {
    if (node->optPolyOrder == -1)
        return keepsNaNPiece(node->leftChild) || keepsNaNPiece(node->rightChild);
    const double *coefficients = node->coeffs[node->optPolyOrder - 1];
    for (int j = 0; j < node->optPolyOrder; ++j)
        if (std::isnan(coefficients[j])) return true;
    return false;
}

// Sees the pruned tree before it is released: the positions of the points,
// whether a kept piece is NaN (even where no point shows it) and, with
// --dump-tree, the pieces.
void inspectTree(const pwpoly::IntervalNode *root, void *context) {
    Inspection &inspection = *static_cast<Inspection *>(context);
    pwpoly::outputPositions(root, inspection.positions, inspection.nBins, 0);
    inspection.keepsNaNPiece = keepsNaNPiece(root);
    if (inspection.dump) pwpoly::printTree(root, *inspection.dump);
}

// Reads FILE, or standard input for null or "-"; an error names the source.
bool read(const char *path, const std::string &source, std::vector<double> &data,
          std::string &error) {
    bool read = false;
    if (!path || std::strcmp(path, "-") == 0) {
        read = pwpoly::readObservations(std::cin, data, error);
    } else {
        std::ifstream file(path);
        if (!file) {
            error = "cannot open '" + source + "': " + std::strerror(errno);
            return false;
        }
        read = pwpoly::readObservations(file, data, error);
    }
    if (!read) error = source + ": " + error;
    return read;
}

// What values outside [0, 1] did to this estimate: an observation outside
// the nodes that hold it has the weight (1 - x^2)^(-0.5) of a negative base,
// NaN, so every fit of such a node with more than one order is NaN; when the
// pruning cannot avoid them all, the root keeps its NaN order-1 fit (its NaN
// half-integral leaves it unscaled) and the whole estimate is NaN. Otherwise
// only single-order pieces hold them, constants that count them as if they
// lay inside.
void warnOutsideUnitInterval(long outside, bool estimateHasNaN) {
    if (estimateHasNaN)
        std::fprintf(stderr,
                     "pwpoly-density: warning: %ld observation(s) lie outside [0, 1]: the weight "
                     "(1 - x^2)^(-0.5) of such a value is NaN in every node that holds it, the "
                     "root included, so their fits are NaN and so is the whole estimate (--support "
                     "maps raw data onto [0, 1])\n",
                     outside);
    else
        std::fprintf(stderr,
                     "pwpoly-density: warning: %ld observation(s) lie outside [0, 1]: they are "
                     "counted in the outermost piece, a constant, as if they lay inside it "
                     "(--support maps raw data onto [0, 1])\n",
                     outside);
}

int run(int argc, char **argv) {
    pwpoly::ToolOptions options;
    std::string error;
    if (!pwpoly::parseCommandLine(argc, argv, options, error)) return fail(error);
    if (options.help) {
        std::fputs(usage, stdout);
        return std::fflush(stdout) == 0 ? 0 : fail("cannot write the output");
    }
    if (options.version) {
        std::printf("pwpoly-density %s\n", PWPOLY_TOOL_VERSION);
        return std::fflush(stdout) == 0 ? 0 : fail("cannot write the output");
    }

    const bool fromStdin = !options.path || std::strcmp(options.path, "-") == 0;
    const std::string source = fromStdin ? "standard input" : options.path;
    std::vector<double> data;
    try {
        if (!read(options.path, source, data, error)) return fail(error);
    } catch (const std::bad_alloc &) {
        return failOutOfMemory(" while reading the observations");
    } catch (const std::length_error &) {  // more doubles than a 32-bit address space holds
        return failOutOfMemory(" while reading the observations");
    }
    if (data.empty()) return fail(source + ": no observations read");
    if (data.size() > static_cast<size_t>(INT_MAX)) return fail("too many observations");
    const int nData = static_cast<int>(data.size());

    const bool mapped = options.support.kind != pwpoly::SupportKind::None;
    pwpoly::Support support = {0, 1};
    long outsideUnitInterval = 0;
    if (mapped) {
        if (!pwpoly::mapOntoUnitInterval(data, options.support, support, error)) return fail(error);
    } else {
        for (int i = 1; i < nData; ++i) {
            if (!(data[i - 1] <= data[i])) {
                std::fprintf(stderr,
                             "pwpoly-density: warning: observation %d is below its predecessor; "
                             "the estimator assumes sorted data\n",
                             i + 1);
                break;
            }
        }
        for (double v : data)
            if (v < 0 || v > 1) ++outsideUnitInterval;
    }

    const int nBins = options.haveBins ? options.nBins : pwpoly::defaultBinCount(nData);
    const double penalty = options.havePenalty ? options.penalty : pwpoly::defaultPenalty(nData);
    const int maxPolyOrder =
        options.haveOrder ? options.maxPolyOrder : pwpoly::defaultMaxPolyOrder(nData);
    if (penalty < 0) return fail("The penalty must be positive.");

    std::vector<double> out, positions;
    try {
        out.resize(static_cast<size_t>(nBins));
        positions.resize(static_cast<size_t>(nBins));
    } catch (const std::bad_alloc &) {
        return failOutOfMemory(" for the output points");
    } catch (const std::length_error &) {  // more doubles than a 32-bit address space holds
        return failOutOfMemory(" for the output points");
    }
    Inspection inspection;
    inspection.positions = positions.data();
    inspection.nBins = nBins;
    inspection.dump = options.dumpTree ? &std::cerr : nullptr;
    const pwpoly::TreeInspector inspector = {inspectTree, &inspection};
    try {
        pwpoly::computeDensityOrThrow(data.data(), nData, out.data(), nBins, penalty, maxPolyOrder,
                                      {pwpoly::bestKernelLevel(), &inspector});
    } catch (const std::bad_alloc &) {
        return failOutOfMemory(" while estimating");
    }

    long nanCount = 0;
    for (double v : out)
        if (std::isnan(v)) ++nanCount;
    if (outsideUnitInterval > 0)
        warnOutsideUnitInterval(outsideUnitInterval, inspection.keepsNaNPiece);

    if (mapped) {
        const double width = support.hi - support.lo;
        for (int i = 0; i < nBins; ++i) {
            out[i] = out[i] / width;
            positions[i] = support.lo + width * positions[i];
        }
    }
    for (int i = 0; i < nBins; ++i) std::printf("%.17g %.17g\n", positions[i], out[i]);
    if (std::fflush(stdout) != 0) return fail("cannot write the output");

    if (nanCount > 0) {
        std::fprintf(stderr, "pwpoly-density: warning: the estimate is NaN at %ld of %d points%s\n",
                     nanCount, nBins,
                     options.allowNan ? "" : "; exit status 1 (--allow-nan accepts it)");
        if (!options.allowNan) return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char **argv) {
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc &) {
        return failOutOfMemory("");
    } catch (const std::exception &e) {
        return fail(std::string("internal error: ") + e.what());
    }
}
