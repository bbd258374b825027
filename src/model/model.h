// A fitted density kept as its pieces: the pruned tree's chosen series, with
// what the integrals need derived once from them.
#ifndef PWPOLY_MODEL_MODEL_H
#define PWPOLY_MODEL_MODEL_H

#include <vector>

#include "pwpolydensity_model.h"

namespace pwpoly {
namespace model {

struct Piece {
    double left, right;  // in the component's unit coordinates
    // The number of the estimate's output points this piece wrote (its slice
    // in treeToEst); at those positions the density is read on the piece's
    // own grid, so that it has the estimate's bits whatever nBins is.
    int gridPoints;
    int order;
    int first;  // index of coefficient 0 in Component::coefficients
};

struct Component {
    double shift;  // m_k / nBins: the component is read at u + shift, wrapped
    double scale;  // 1 / nData
    // A windowed model's component is a fit of the data mapped from its own
    // window [windowLo, windowHi] (data units) onto [0, 1]; weight is 1 over
    // its mass inside the model's support, which cuts it there.
    double windowLo = 0, windowHi = 1, weight = 1;
    // A mixture's component carries its share of the mass and the count of
    // the observations of its part (scale is 1 over it).
    double share = 1;
    int partData = 0;
    std::vector<Piece> pieces;
    std::vector<double> coefficients;  // every piece's series, one after another
    // Derived (finishComponent): per piece the antiderivative's coefficients
    // e_1 .. e_order at the same index as the series' (see piece_integral.h),
    // the piece's mass, and the masses summed from each end: before[i] is the
    // mass of pieces 0 .. i-1 summed left to right, after[i] that of pieces
    // i+1 .. last summed right to left.
    std::vector<double> antiderivative;
    std::vector<double> mass, before, after;
};

// Mass set apart at one point of the support (pwpolyModelAddAtom).
struct Atom {
    double at, mass;
};

struct Model {
    pwpolyModelInfo info;
    std::vector<Component> components;
    // The components have windows of their own (pwpolyModelFitWindows); the
    // model is the mean of their densities cut to [lo, hi], each scaled by
    // its weight. Otherwise every component lives on [lo, hi] itself.
    bool windowed = false;
    // A mixture (pwpolyModelMix) is windowed, and sums its components'
    // densities each times its share instead of taking their mean.
    bool mixture = false;
    // Point masses, ascending in position; the components' density is
    // scaled by continuousShare, 1 less the masses summed in that order.
    std::vector<Atom> atoms;
    double continuousShare = 1;
};

// The most windows a model takes.
constexpr int kMaxWindows = 1024;

// Fills the derived fields of c from its pieces and coefficients.
void finishComponent(Component &c);

// finishComponent, then the weight of a windowed component: 1 over its mass
// inside [lo, hi].
void finishWindow(Component &c, double lo, double hi);

// m_k of component k: (k * (nBins / 8)) / nShifts, in integer arithmetic.
long long shiftCells(int k, int nBins, int nShifts);

// The largest shift count a fit with nBins output points takes.
int maxShifts(int nBins);

}  // namespace model
}  // namespace pwpoly

// The C handle is the model itself.
struct pwpolyModel {
    pwpoly::model::Model model;
};

#endif
