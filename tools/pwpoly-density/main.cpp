// pwpoly-density: the density estimate of a sample from the shell.
#include <algorithm>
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
#include "model_files.h"
#include "observation_reader.h"
#include "pipeline.h"
#include "pwpolydensity_model.h"
#include "edge_atoms.h"
#include "front_end_defaults.h"
#include "heavy_tails.h"
#include "progress_line.h"
#include "support_mapping.h"
#include "tree/output_positions.h"
#include "tree_dump.h"

namespace {

using pwpoly::defaultWindows;
using pwpoly::kDefaultMaxOrder;

const char *const usage =
    "Usage: pwpoly-density [options] [FILE]\n"
    "       pwpoly-density --model-in MODEL (--at POINTS | --draw N) [options]\n"
    "\n"
    "Estimates the probability density of the observations in FILE (or standard\n"
    "input when FILE is absent or '-'): numbers separated by white space, any\n"
    "number per line; text from '#' to the end of a line is a comment. Prints one\n"
    "line per output point: its position and the density there, both with 17\n"
    "significant digits.\n"
    "\n"
    "The observations may be any finite values in any order: they are sorted and\n"
    "mapped onto [0, 1] by u = (x - lo) / (hi - lo) for a support [lo, hi]\n"
    "(without --support the data's range widened by 5 % of it on each side), and\n"
    "the positions and the density are printed in data units. With --support none\n"
    "the numbers are the estimator's input as they are: they should lie in [0, 1],\n"
    "sorted ascending (a warning says what other data did; the model behind\n"
    "--at, --draw, --shifts, --function and --model-out refuses them), and the\n"
    "printed values are the library's own.\n"
    "\n"
    "Options (--name=value works as well as --name value):\n"
    "  --bins N         number of output points (default: the largest power of two\n"
    "                   not above the number of observations); for the model,\n"
    "                   its nBins, which sets its smallest piece\n"
    "  --penalty P      complexity penalty per polynomial coefficient, P >= 0\n"
    "                   (default: 0.5 * ln(number of observations))\n"
    "  --max-order K    highest polynomial order per piece (default: for raw data\n"
    "                   the front ends' min(n, 200), with --support none the\n"
    "                   number of observations n; K <= 1 gives a piecewise\n"
    "                   constant estimate)\n"
    "  --support auto   the data's range widened by 5 % of it on each side (the\n"
    "                   default)\n"
    "  --support LO HI  the data's support [LO, HI] (--support=LO,HI); a value\n"
    "                   outside it is an error\n"
    "  --support positive  [0, max + 5 % of max]; a negative value is an error\n"
    "  --support unit   [0, 1]; a value outside it is an error\n"
    "  --support none   no mapping: the library's plain call on the numbers\n"
    "  --shifts S       the mean of S estimates whose split points are shifted by\n"
    "                   (k * (N / 8)) / S output cells, k = 0 .. S-1, the data\n"
    "                   wrapping around the support's ends, for N bins\n"
    "                   (1 <= S <= max(1, min(1024, N / 8)); default 1, the\n"
    "                   plain estimate)\n"
    "  --windows W      raw data (not with --support none): the mean of W fits on\n"
    "                   windows that move the split points (window k, t = k/W:\n"
    "                   [a - r(0.02 + 0.3t), b + r(0.02 + 0.3(1-t))] for the data's\n"
    "                   range [a, b], r = b - a; with --support positive\n"
    "                   [0, b + b(0.02 + 0.3t)]; with a given support [lo, hi]\n"
    "                   [lo - w(0.3t), hi + w(0.3(1-t))], w = hi - lo), each cut to\n"
    "                   the support and divided by its mass there; auto (the\n"
    "                   default): 1 where the plain estimate is one piece, else\n"
    "                   48 (16 from 8192 observations on); 1: the plain\n"
    "                   estimate. The grid then holds the\n"
    "                   model's density at its positions\n"
    "  --resolution R   for data rounded to a step R: each run of c equal values\n"
    "                   v becomes the c evenly spaced values a + (b-a)*((k+0.5)/c),\n"
    "                   k = 0 .. c-1, of its cell [a, b] = [v - R/2, v + R/2], cut\n"
    "                   at a given support's ends (positive: at 0); default 0, off\n"
    "  --atoms A        auto (the default) or none: with --support positive, unit\n"
    "                   or LO HI, the observations exactly at a hard end (0 for\n"
    "                   positive, either end otherwise) that number at least 3\n"
    "                   and at least 1 % of them are a point mass: they leave\n"
    "                   the fit (at least 2 must stay) and the model keeps the\n"
    "                   atom (at, count / n); the density is the rest's times\n"
    "                   the mass it holds, the cdf jumps by the atom's mass,\n"
    "                   quantiles and draws return its point for its share\n"
    "  --progress       the share done of the fits on standard error, one line\n"
    "                   rewritten in place (SIGINT and SIGTERM end the tool as\n"
    "                   ever, with nothing on standard output)\n"
    "  --at POINTS      evaluate at the numbers in the file POINTS ('-': standard\n"
    "                   input, when the data or the model come from a file), read\n"
    "                   as the observations are (nan, inf allowed): one line\n"
    "                   'point value' per point, in their order\n"
    "  --function F     what --at (or the grid) prints: pdf (the default), logpdf,\n"
    "                   cdf, survivor (1 - cdf, summed from the right), cumhazard\n"
    "                   (-ln survivor) or quantile (the points are probabilities;\n"
    "                   --at only)\n"
    "  --draw N         print N draws from the estimate, one per line, instead\n"
    "  --seed K         the draws' seed, 0 .. 2^64-1 (default 0): the same seed\n"
    "                   gives the same draws\n"
    "  --model-out MODEL  also write the fitted model as text into MODEL (hex\n"
    "                   floats: it reads back to the same bits)\n"
    "  --model-in MODEL read a model written by --model-out ('-': standard input)\n"
    "                   instead of fitting data; with --at or --draw, and without\n"
    "                   FILE, --bins, --penalty, --max-order, --support, --shifts\n"
    "  --allow-nan      exit with status 0 even when the estimate has NaN values\n"
    "  --dump-tree      also print the pieces of the pruned tree to standard error,\n"
    "                   one record per piece from left to right: its interval and\n"
    "                   order, then its Chebyshev coefficients c0, c1, ... on the\n"
    "                   interval mapped onto [-1, 1] (on [0, 1] and before the\n"
    "                   division by the number of observations; the unshifted\n"
    "                   estimate's); the estimate still goes to standard output\n"
    "  --version        print the version\n"
    "  --help           print this text\n"
    "\n"
    "Positions: a piece over [L, R] of [0, 1] that receives p of the N points\n"
    "evaluates at L + j*(R-L)/p, j = 0..p-1; a split gives its lower half\n"
    "floor(p/2) points and its upper half the rest. The printed position is that\n"
    "point (mapped into data units with a support); for an N that is a power of\n"
    "two it is mostly i/N. With --shifts or --function the same positions hold\n"
    "the model's values; --at at the printed positions of an estimate with\n"
    "--support none or unit prints its lines bit for bit.\n"
    "\n"
    "Exit status: 0 for a usable estimate; 1 when the printed estimate has NaN\n"
    "values (a warning says why; 0 with --allow-nan; a NaN point or a probability\n"
    "outside [0, 1] gives NaN and does not count); 2 for an error, reported on\n"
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
    double *positions = nullptr;
    int nBins = 0;
    std::ostream *dump = nullptr;  // null without --dump-tree
    bool keepsNaNPiece = false;    // set by inspectTree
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
          std::string &error, const pwpoly::ReaderRules &rules = pwpoly::ReaderRules()) {
    bool read = false;
    if (!path || std::strcmp(path, "-") == 0) {
        read = pwpoly::readObservations(std::cin, data, error, rules);
    } else {
        std::ifstream file(path);
        if (!file) {
            error = "cannot open '" + source + "': " + std::strerror(errno);
            return false;
        }
        read = pwpoly::readObservations(file, data, error, rules);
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
                     "root included, so their fits are NaN and so is the whole estimate (without "
                     "--support none raw data are mapped onto [0, 1])\n",
                     outside);
    else
        std::fprintf(stderr,
                     "pwpoly-density: warning: %ld observation(s) lie outside [0, 1]: they are "
                     "counted in the outermost piece, a constant, as if they lay inside it "
                     "(without --support none raw data are mapped onto [0, 1])\n",
                     outside);
}

// A library call's failure as the tool reports it.
int failModel(int status, const char *message, const char *when) {
    if (status == PWPOLY_OUT_OF_MEMORY) return failOutOfMemory(when);
    if (status == PWPOLY_INVALID_ARGUMENT) return fail(message);
    return fail(std::string("internal error") + when + (message[0] ? ": " : "") + message);
}

// A NaN the function gives by its definition (a NaN point, a probability
// outside [0, 1]) says nothing about the estimate.
bool nanByDefinition(double point, int function) {
    if (std::isnan(point)) return true;
    return function == PWPOLY_PPF && !(point >= 0 && point <= 1);
}

int printNaNStatus(long long nanCount, long long count, bool allowNan) {
    if (nanCount == 0) return 0;
    std::fprintf(stderr, "pwpoly-density: warning: the estimate is NaN at %lld of %lld points%s\n",
                 nanCount, count, allowNan ? "" : "; exit status 1 (--allow-nan accepts it)");
    return allowNan ? 0 : 1;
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

    // The points before the data: a bad point is reported before a long fit.
    // Any number is a point; the function says what NaN and infinities give.
    std::vector<double> points;
    if (options.atPath) {
        const bool fromStdin = std::strcmp(options.atPath, "-") == 0;
        const std::string source = fromStdin ? "standard input" : options.atPath;
        pwpoly::ReaderRules rules;
        rules.acceptNonFinite = true;
        try {
            if (!read(options.atPath, source, points, error, rules)) return fail("--at: " + error);
        } catch (const std::bad_alloc &) {
            return failOutOfMemory(" while reading the points");
        } catch (const std::length_error &) {
            return failOutOfMemory(" while reading the points");
        }
        if (points.empty()) return fail("--at: " + source + ": no points read");
    }

    pwpoly::ModelHandle model;
    const bool grid = !options.atPath && options.nDraws == 0;
    std::vector<double> out, positions;
    if (options.modelIn) {
        if (!pwpoly::readModel(options.modelIn, model, error)) return fail(error);
    } else {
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
        int nData = static_cast<int>(data.size());
        pwpoly::ProgressLine line;
        pwpoly::ProgressLine *progress = options.progress ? &line : nullptr;
        auto stage = [progress](const char *what) {
            return progress ? progress->stage(what) : nullptr;
        };

        // The grid is the library's plain estimate; the model gives every other
        // number. The plain estimate also runs for the positions of a grid of
        // the model's values and for --dump-tree.
        const bool mapped = options.support.kind != pwpoly::SupportKind::None;
        // Raw data in data units may be fitted on windows: by default where the
        // plain estimate has more than one piece, which the plain model shows.
        const bool mayWindow = mapped && options.nShifts == 1 && options.nWindows != 1;
        bool gridFromModel = grid && (options.nShifts > 1 || options.function != PWPOLY_PDF);
        const bool plain = grid || options.dumpTree;
        bool fitModel = !grid || gridFromModel || options.modelOut || mayWindow;
        std::vector<pwpoly::EdgeAtom> atoms;
        pwpoly::Core core{0, 0};
        bool haveCore = false;
        std::vector<double> sortedData;
        pwpoly::Support support = {0, 1};
        long outsideUnitInterval = 0;
        if (mapped) {
            long tied = 0;
            if (!pwpoly::mapOntoUnitInterval(data, options.support, options.resolution, support,
                                             tied, error, &sortedData,
                                             options.atoms ? &atoms : nullptr))
                return fail(error);
            // The rest is fitted; the grid then comes from the model, which
            // scales it by the mass the atoms leave.
            nData = static_cast<int>(data.size());
            haveCore = options.tails && options.support.kind == pwpoly::SupportKind::Auto &&
                       options.nShifts == 1 && pwpoly::heavyTailCore(sortedData, core);
            if (!atoms.empty() || haveCore) {
                fitModel = true;
                gridFromModel = grid;
            }
            if (nData >= 20 && tied > nData / 2.0)
                std::fprintf(stderr,
                             "pwpoly-density: warning: %ld of %d observations share their value "
                             "with another; if the data are rounded to a step R, --resolution R "
                             "spreads each value over its rounding cell\n",
                             tied, nData);
        } else {
            for (double v : data)
                if (v < 0 || v > 1) ++outsideUnitInterval;
            // The plain call estimates any numbers; the model takes only
            // what the estimator is made for.
            if (fitModel && outsideUnitInterval > 0)
                return fail("--support none: " + std::to_string(outsideUnitInterval) +
                            " observation(s) lie outside [0, 1], which the model refuses "
                            "(without --support none raw data are mapped onto [0, 1])");
            for (int i = 1; i < nData; ++i) {
                if (!(data[i - 1] <= data[i])) {
                    if (fitModel)
                        return fail("--support none: observation " + std::to_string(i + 1) +
                                    " is below its predecessor, and the model needs sorted "
                                    "data (without --support none the data are sorted)");
                    std::fprintf(stderr,
                                 "pwpoly-density: warning: observation %d is below its "
                                 "predecessor; the estimator assumes sorted data\n",
                                 i + 1);
                    break;
                }
            }
        }

        const int nBins = options.haveBins ? options.nBins : pwpoly::defaultBinCount(nData);
        double penalty = options.havePenalty && !options.penaltyCV ? options.penalty
                                                                   : pwpoly::defaultPenalty(nData);
        // Raw data get the front ends' highest order; the plain call on the
        // numbers (--support none) the library's own.
        const int maxPolyOrder = options.haveOrder ? options.maxPolyOrder
                                 : mapped          ? std::min(nData, kDefaultMaxOrder)
                                                   : pwpoly::defaultMaxPolyOrder(nData);
        if (options.penaltyCV && nData >= 10 && nBins >= 1 && maxPolyOrder >= 1) {
            // The front ends' 'Penalty', 'cv': the first best of c * 0.5 ln n,
            // c = 1/16 .. 4, by held-out log-likelihood over 5 folds.
            const double factors[] = {1.0 / 16, 1.0 / 8, 1.0 / 4, 1.0 / 2, 1, 2, 4};
            double candidates[7], scores[7];
            for (int j = 0; j < 7; ++j) candidates[j] = factors[j] * penalty;
            char message[512] = "";
            const int status = pwpolyModelCrossValidateProgress(
                data.data(), nData, nBins, maxPolyOrder, 5, candidates, 7, scores,
                stage("cross-validation"), message, sizeof message);
            if (status != PWPOLY_OK)
                return failModel(status, message, " while cross-validating the penalty");
            int best = 0;
            for (int j = 1; j < 7; ++j)
                if (scores[j] > scores[best]) best = j;
            penalty = candidates[best];
        }
        if (penalty < 0) return fail("The penalty must be positive.");
        const int maxShifts = std::max(1, std::min(1024, nBins / 8));
        if (options.nShifts > maxShifts)
            return fail("--shifts must be an integer from 1 to " + std::to_string(maxShifts) +
                        " (max(1, min(1024, bins / 8)) for " + std::to_string(nBins) + " bins)");
        // The plain call takes them as they come (no points, a constant).
        if (fitModel && nBins < 1) return fail("--bins must be at least 1 for the model");
        if (fitModel && maxPolyOrder < 1)
            return fail("--max-order must be at least 1 for the model");

        Inspection inspection;
        if (plain) {
            try {
                out.resize(static_cast<size_t>(nBins));
                positions.resize(static_cast<size_t>(nBins));
            } catch (const std::bad_alloc &) {
                return failOutOfMemory(" for the output points");
            } catch (const std::length_error &) {  // more doubles than a 32-bit address space holds
                return failOutOfMemory(" for the output points");
            }
            inspection.positions = positions.data();
            inspection.nBins = nBins;
            inspection.dump = options.dumpTree ? &std::cerr : nullptr;
            const pwpoly::TreeInspector inspector = {inspectTree, &inspection};
            const pwpolyProgress *report = stage("the plain estimate");
            const pwpoly::ProgressSink sink{report ? report->report : nullptr,
                                            report ? report->context : nullptr};
            try {
                pwpoly::computeDensityOrThrow(
                    data.data(), nData, out.data(), nBins, penalty, maxPolyOrder,
                    {pwpoly::bestKernelLevel(), &inspector, report ? &sink : nullptr});
            } catch (const std::bad_alloc &) {
                return failOutOfMemory(" while estimating");
            }
        }
        if (fitModel && haveCore) {
            char message[512] = "";
            const pwpoly::PartSettings given{
                options.havePenalty, penalty,       options.haveOrder, options.maxPolyOrder,
                options.haveBins,    options.nBins, options.nWindows};
            pwpolyModel *fitted = nullptr;
            const int status = pwpoly::fitCoreAndTails(sortedData, core, support, given, &fitted,
                                                       message, sizeof message, progress);
            model.reset(fitted);
            if (status != PWPOLY_OK) return failModel(status, message, " while fitting the model");
        } else if (fitModel) {
            char message[512] = "";
            pwpolyModel *fitted = nullptr;
            const int status = pwpolyModelFitProgress(
                data.data(), nData, nBins, penalty, maxPolyOrder, options.nShifts, support.lo,
                support.hi, stage("the model"), &fitted, message, sizeof message);
            model.reset(fitted);
            if (status != PWPOLY_OK) return failModel(status, message, " while fitting the model");
            int nWindows = options.nWindows;
            if (mayWindow && nWindows == 0)
                nWindows = pwpolyModelPieceCount(model.get(), 0) > 1 ? defaultWindows(nData) : 1;
            if (mayWindow && nWindows > 1) {
                std::vector<double> windowLo, windowHi;
                if (!pwpoly::windowsAround(sortedData, options.support, support, nWindows, windowLo,
                                           windowHi, error))
                    return fail(error);
                fitted = nullptr;
                const int windowed = pwpolyModelFitWindowsProgress(
                    sortedData.data(), nData, nBins, penalty, maxPolyOrder, nWindows,
                    windowLo.data(), windowHi.data(), support.lo, support.hi, stage("the windows"),
                    &fitted, message, sizeof message);
                model.reset(fitted);
                if (windowed != PWPOLY_OK)
                    return failModel(windowed, message, " while fitting the model");
                gridFromModel = grid;
            }
            for (const pwpoly::EdgeAtom &atom : atoms) {
                const int added =
                    pwpolyModelAddAtom(model.get(), atom.at, atom.mass, message, sizeof message);
                if (added != PWPOLY_OK)
                    return failModel(added, message, " while setting an atom apart");
            }
        }
        // Only the plain estimate gets here with them.
        if (outsideUnitInterval > 0)
            warnOutsideUnitInterval(outsideUnitInterval, inspection.keepsNaNPiece);

        if (grid) {
            const double width = support.hi - support.lo;
            if (mapped)
                for (int i = 0; i < nBins; ++i) positions[i] = support.lo + width * positions[i];
            if (gridFromModel) {
                pwpolyModelEvaluate(model.get(), options.function, positions.data(),
                                    positions.size(), out.data());
            } else if (mapped) {
                for (int i = 0; i < nBins; ++i) out[i] = out[i] / width;
            }
        }
    }

    // The model's file before any output: an error leaves standard output empty.
    if (options.modelOut && !pwpoly::writeModel(model.get(), options.modelOut, error))
        return fail(error);

    long long nanCount = 0, count = 0;
    if (grid) {
        for (size_t i = 0; i < out.size(); ++i) {
            std::printf("%.17g %.17g\n", positions[i], out[i]);
            if (std::isnan(out[i])) ++nanCount;
        }
        count = static_cast<long long>(out.size());
    } else if (options.atPath) {
        std::vector<double> values(points.size());
        pwpolyModelEvaluate(model.get(), options.function, points.data(), points.size(),
                            values.data());
        for (size_t i = 0; i < points.size(); ++i) {
            std::printf("%.17g %.17g\n", points[i], values[i]);
            if (std::isnan(values[i]) && !nanByDefinition(points[i], options.function)) ++nanCount;
        }
        count = static_cast<long long>(points.size());
    } else {
        // In blocks: the generator's stream is the same however it is cut.
        pwpolyGenerator generator;
        pwpolyGeneratorSeed(&generator, options.seed);
        std::vector<double> draws(static_cast<size_t>(std::min(options.nDraws, 4096LL)));
        for (long long done = 0; done < options.nDraws;) {
            const size_t n = static_cast<size_t>(std::min(options.nDraws - done, 4096LL));
            pwpolyModelDraw(model.get(), &generator, n, draws.data());
            for (size_t i = 0; i < n; ++i) {
                std::printf("%.17g\n", draws[i]);
                if (std::isnan(draws[i])) ++nanCount;
            }
            done += static_cast<long long>(n);
        }
        count = options.nDraws;
    }
    if (std::fflush(stdout) != 0) return fail("cannot write the output");
    return printNaNStatus(nanCount, count, options.allowNan);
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
