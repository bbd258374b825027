/*
 * Turns sorted observations into a piecewise polynomial density model that can be evaluated later
 * without the fitting tree. A check function runs first and gives a reason for refusing, because
 * the fit functions do not test their arguments again. Each fit builds one component per shift or
 * per window: it maps the data into [0, 1], has inspectPrunedTree pass the pruned tree to a
 * callback that copies its pieces, then computes masses and running sums from those copies.
 * Components differ only in how the data is placed before the fit, and evaluation later averages
 * them.
 */
#include "model_fit.h"

#include <cmath>
#include <vector>

#include "model_functions.h"
#include "piece_integral.h"
#include "pipeline.h"

namespace pwpoly {
namespace model {

// The shift of component k in whole cells, spread evenly below an eighth of the bins. With nBins =
// 1024 and nShifts = 4, k = 3 gives 3 * 128 / 4 = 96 cells, a shift of 96 / 1024 = 0.09375. The
// product is taken in long long so that it cannot overflow int.
long long shiftCells(int k, int nBins, int nShifts) {
    return (static_cast<long long>(k) * (nBins / 8)) / nShifts;
}

// With no more shifts than nBins / 8, neighbouring values of shiftCells differ by at least one
// cell, so no two components share a shift. Below 8 bins only the unshifted component is left;
// from 8192 bins on the cap of 1024 holds.
int maxShifts(int nBins) {
    const int byCells = nBins / 8;
    return byCells < 1 ? 1 : (byCells > 1024 ? 1024 : byCells);
}

// Needs the pieces, the coefficients and scale already set, and the pieces in ascending order.
void finishComponent(Component &c) {
    const std::size_t n = c.pieces.size();
    c.antiderivative.assign(c.coefficients.size(), 0.0);
    c.mass.assign(n, 0.0);
    c.before.assign(n, 0.0);
    c.after.assign(n, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
        const Piece &p = c.pieces[i];
        // The antiderivative array has the size of the coefficient array, so p.first is the offset
        // into both.
        double *e = c.antiderivative.data() + p.first;
        antiderivativeCoefficients(c.coefficients.data() + p.first, p.order, e);
        // The same product of length, slope and scale that inPiece forms for part of a piece, here
        // over the full series range -1 to 1.
        c.mass[i] = (p.right - p.left) * antiderivativeSlope(e, p.order, -1.0, 1.0) * c.scale;
    }
    double sum = 0;
    for (std::size_t i = 0; i < n; ++i) {
        c.before[i] = sum;
        sum = sum + c.mass[i];
    }
    sum = 0;
    // Summed from the right rather than taken as the total less before, so a small upper tail
    // keeps its relative precision. Masses 0.2, 0.5, 0.3 give before = 0, 0.2, 0.7 and after =
    // 0.8, 0.3, 0.
    for (std::size_t i = n; i-- > 0;) {
        c.after[i] = sum;
        sum = sum + c.mass[i];
    }
}

namespace {

// Collects the pieces where treeToEst stops, left to right, with the number
// of output points each writes.
void collectPieces(const IntervalNode *node, int nPoints, Component &c) {
    // An order of -1 marks a node that is split further; any other value ends the descent here,
    // whether or not the node has children.
    if (node->optPolyOrder != -1) {
        const int order = node->optPolyOrder;
        const double *series = node->coeffs[order - 1];
        // The offset is the coefficient count before the insert below, so the piece must be built
        // first.
        Piece p{node->leftInterval, node->rightInterval, nPoints > 0 ? nPoints : 0, order,
                static_cast<int>(c.coefficients.size())};
        c.coefficients.insert(c.coefficients.end(), series, series + order);
        c.pieces.push_back(p);
        return;
    }
    // An odd count gives its extra point to the right child: 5 becomes 2 and 3, and 1 becomes 0
    // and 1. Visiting the left child first keeps the pieces ascending, which the bisection in
    // pieceOf relies on.
    const int h = nPoints / 2;
    collectPieces(node->leftChild, h, c);
    collectPieces(node->rightChild, nPoints - h, c);
}

struct Collection {
    Component *component;
    int nBins;
};

void collect(const IntervalNode *root, void *context) {
    Collection *target = static_cast<Collection *>(context);
    collectPieces(root, target->nBins, *target->component);
}

}  // namespace

// The settings every fit takes, as computeDensity takes them.
bool checkFitSettings(int nBins, double penalty, int maxPolyOrder, std::string &reason) {
    if (nBins < 1) {
        reason = "nBins must be at least 1";
        return false;
    }
    // Written as a negation so that NaN is refused too.
    if (!(penalty >= 0)) {
        reason = "penalty must be >= 0";
        return false;
    }
    if (maxPolyOrder < 1) {
        reason = "maxPolyOrder must be at least 1";
        return false;
    }
    return true;
}

bool checkFitArguments(const double *unitData, int nData, int nBins, double penalty,
                       int maxPolyOrder, int nShifts, double lo, double hi, std::string &reason) {
    if (nData < 1) {
        reason = "nData must be at least 1";
        return false;
    }
    if (!unitData) {
        reason = "unitData must not be null";
        return false;
    }
    for (int i = 0; i < nData; ++i) {
        const double u = unitData[i];
        if (!(u >= 0 && u <= 1)) {
            reason = "unitData[" + std::to_string(i) + "] is not inside [0, 1]";
            return false;
        }
        // Equal neighbours pass, so repeated observations are allowed.
        if (i > 0 && u < unitData[i - 1]) {
            reason = "unitData must be ascending (unitData[" + std::to_string(i) +
                     "] is below the value before it)";
            return false;
        }
    }
    if (!checkFitSettings(nBins, penalty, maxPolyOrder, reason)) return false;
    if (nShifts < 1 || nShifts > maxShifts(nBins)) {
        reason = "nShifts must be from 1 to " + std::to_string(maxShifts(nBins)) +
                 " for nBins = " + std::to_string(nBins);
        return false;
    }
    // Two finite ends can still have an infinite width, as -1e308 and 1e308 do, hence the separate
    // test of width.
    const double width = hi - lo;
    if (!std::isfinite(lo) || !std::isfinite(hi) || !(width > 0) || !std::isfinite(width)) {
        reason = "the support [lo, hi] must be finite with lo < hi and a finite width";
        return false;
    }
    return true;
}

void fitModel(const double *unitData, int nData, int nBins, double penalty, int maxPolyOrder,
              int nShifts, double lo, double hi, Model &model, const ProgressSink *progress) {
    model.info = pwpolyModelInfo{lo, hi, nData, nBins, penalty, maxPolyOrder, nShifts};
    // Sized once before the loop, so the reference and the pointer to a component stay valid while
    // it is filled.
    model.components.assign(static_cast<std::size_t>(nShifts), Component{});
    std::vector<double> shifted;
    for (int k = 0; k < nShifts; ++k) {
        Component &c = model.components[static_cast<std::size_t>(k)];
        const long long m = shiftCells(k, nBins, nShifts);
        c.shift = static_cast<double>(m) / nBins;
        c.scale = 1.0 / nData;
        const double *data = unitData;
        if (k > 0) {
            // The data moved by the shift and wrapped around: v - 1 is exact
            // for 1 < v <= 2, and the wrapped values are the smallest.
            shifted.clear();
            // Two passes keep the shifted data ascending without a sort. With a shift of 0.125,
            // the values 0.25, 0.875, 1 become 0.375, 1, 1.125; the first pass writes 0.125, the
            // second 0.375 and 1. A sum of exactly 1 is not wrapped.
            for (int i = 0; i < nData; ++i) {
                const double v = unitData[i] + c.shift;
                if (v > 1) shifted.push_back(v - 1);
            }
            for (int i = 0; i < nData; ++i) {
                const double v = unitData[i] + c.shift;
                if (!(v > 1)) shifted.push_back(v);
            }
            data = shifted.data();
        }
        Collection target{&c, nBins};
        const TreeInspector inspector{collect, &target};
        // Component k is the k-th of nShifts equal shares of the progress.
        ScaledProgress share{progress, static_cast<double>(k) / nShifts, 1.0 / nShifts};
        const ProgressSink sink = share.sink();
        inspectPrunedTree(data, nData, nBins, penalty, maxPolyOrder, inspector, bestKernelLevel(),
                          progress ? &sink : nullptr);
        finishComponent(c);
    }
}

bool checkWindowArguments(const double *data, int nData, int nBins, double penalty,
                          int maxPolyOrder, int nWindows, const double *windowLo,
                          const double *windowHi, double lo, double hi, std::string &reason) {
    if (nData < 1) {
        reason = "nData must be at least 1";
        return false;
    }
    if (!data) {
        reason = "data must not be null";
        return false;
    }
    const double width = hi - lo;
    if (!std::isfinite(lo) || !std::isfinite(hi) || !(width > 0) || !std::isfinite(width)) {
        reason = "the support [lo, hi] must be finite with lo < hi and a finite width";
        return false;
    }
    if (nWindows < 1 || nWindows > kMaxWindows) {
        reason = "nWindows must be from 1 to " + std::to_string(kMaxWindows);
        return false;
    }
    if (!windowLo || !windowHi) {
        reason = "windowLo and windowHi must not be null";
        return false;
    }
    for (int k = 0; k < nWindows; ++k) {
        const double a = windowLo[k], b = windowHi[k];
        // The overlap test is strict: a window that only touches the support at an end would have
        // no mass there for finishWindow to divide by.
        if (!std::isfinite(a) || !std::isfinite(b) || !(b > a) || !std::isfinite(b - a) ||
            !(a < hi && b > lo)) {
            reason = "window " + std::to_string(k) +
                     " must be finite with windowLo < windowHi, a finite width, and overlap "
                     "the support";
            return false;
        }
    }
    for (int i = 0; i < nData; ++i) {
        const double x = data[i];
        if (!(x >= lo && x <= hi)) {
            reason = "data[" + std::to_string(i) + "] is not inside the support [lo, hi]";
            return false;
        }
        if (i > 0 && x < data[i - 1]) {
            reason = "data must be ascending (data[" + std::to_string(i) +
                     "] is below the value before it)";
            return false;
        }
    }
    // Ascending data: the first and the last decide.
    for (int k = 0; k < nWindows; ++k) {
        // fitWindows relies on this to map every observation into [0, 1] without clamping.
        if (!(data[0] >= windowLo[k] && data[nData - 1] <= windowHi[k])) {
            reason = "window " + std::to_string(k) + " does not hold every observation";
            return false;
        }
    }
    return checkFitSettings(nBins, penalty, maxPolyOrder, reason);
}

// Expects windowLo and windowHi to be set, since massInside maps the support through them, and
// calls finishComponent first because massInside reads the masses and running sums.
void finishWindow(Component &c, double lo, double hi) {
    finishComponent(c);
    // Rescales the component to mass 1 on the support when its window reaches beyond it: if 0.8 of
    // the mass lies inside, the weight is 1.25.
    c.weight = 1.0 / massInside(c, lo, hi);
}

void fitWindows(const double *data, int nData, int nBins, double penalty, int maxPolyOrder,
                int nWindows, const double *windowLo, const double *windowHi, double lo, double hi,
                Model &model, const ProgressSink *progress) {
    model.info = pwpolyModelInfo{lo, hi, nData, nBins, penalty, maxPolyOrder, nWindows};
    // Makes evaluation place x by each component's window and apply its weight, instead of using
    // the support and the shift.
    model.windowed = true;
    model.components.assign(static_cast<std::size_t>(nWindows), Component{});
    std::vector<double> unit(static_cast<std::size_t>(nData));
    for (int k = 0; k < nWindows; ++k) {
        Component &c = model.components[static_cast<std::size_t>(k)];
        c.shift = 0;
        c.scale = 1.0 / nData;
        // The window becomes the unit interval of this component: for a window from -1 to 3, an
        // observation at 0 is fitted at 0.25.
        c.windowLo = windowLo[k];
        c.windowHi = windowHi[k];
        // Inside the window, so in [0, 1]: the division of x - a <= b - a
        // by b - a rounds to at most 1.
        for (int i = 0; i < nData; ++i)
            unit[static_cast<std::size_t>(i)] = (data[i] - c.windowLo) / (c.windowHi - c.windowLo);
        Collection target{&c, nBins};
        const TreeInspector inspector{collect, &target};
        ScaledProgress share{progress, static_cast<double>(k) / nWindows, 1.0 / nWindows};
        const ProgressSink sink = share.sink();
        inspectPrunedTree(unit.data(), nData, nBins, penalty, maxPolyOrder, inspector,
                          bestKernelLevel(), progress ? &sink : nullptr);
        finishWindow(c, lo, hi);
    }
}

}  // namespace model
}  // namespace pwpoly
