#include "bounds/fit_screening.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "bounds/bound_constants.h"
#include "bounds/cost_envelope.h"
#include "bounds/screening_bounds.h"
#include "common/constants.h"
#include "common/tuning.h"
#include "series/chebyshev.h"
#include "series/fit_kernels.h"
#include "tree/pruning.h"

// Every bound below is a numbered step of screening_bounds.md; its constants
// are in bound_constants.h.
namespace pwpoly {
namespace {

using namespace bounds;
const double inf = std::numeric_limits<double>::infinity();

double correctionFactor(double vMin) { return vMin < 0 ? 1 / (1 - (vMin + vMin)) : 1.0; }

// Step 5: the analysis needs k^2 u small.
bool beyondTheAnalysis(int k) { return 4 * u * double(k) * k > maxOrderSquaredU; }

struct Range {
    double low, high;
};

// Step 6. The grid: x = -1 on its own (U_m(-1) grows like m), the rest with
// 1/sqrt(1 - x^2) at most gridWeight (at x = +-0.999).
struct ScreenedGrid {
    std::vector<double> minima;      // [k - 1]: order k's screened minimum over the grid
    std::vector<double> atMinusOne;  // [k]: order k's raw series at x = -1
};
ScreenedGrid screenGrid(KernelLevel level, const NodeProjections &projections,
                        const std::vector<double> &grid) {
    const double *a = projections.a;
    const int K = projections.K;
    ScreenedGrid screened{std::vector<double>(K), std::vector<double>(K + 1)};
    screenSeriesMinima(level, grid.data(), nGrid - 1, a, K, screened.minima.data());
    double p = 0, tPrev = 0, t = 1;
    for (int k = 1; k <= K; ++k) {
        p = p + a[k - 1] * t;
        screened.atMinusOne[k] = p;
        const double next = k == 1 ? -1.0 : (-1.0 + -1.0) * t - tPrev;
        tPrev = t;
        t = next;
    }
    return screened;
}

// Step 3. How far a series of order k built from the given coefficients can be
// from the one built from the exact ones, anywhere on [-1, 1] (|T_m| <= 1),
// and so from its half-integral: [k] for order k.
std::vector<double> coefficientDrift(const NodeProjections &projections) {
    const double *aError = projections.aError;
    const int K = projections.K;
    std::vector<double> drift(K + 1, 0.0);
    for (int m = 0; m < K; ++m) drift[m + 1] = (drift[m] + aError[m]) * (1 + stepRounding * u);
    return drift;
}

// Step 8. Half-integral of the raw series, as the exact fit sums it, with the
// sum of the magnitudes of its terms: [k] for order k.
struct HalfIntegrals {
    std::vector<double> value, size;
};
HalfIntegrals rawHalfIntegrals(const NodeProjections &projections) {
    const double *a = projections.a;
    const int K = projections.K;
    HalfIntegrals half{std::vector<double>(K + 1), std::vector<double>(K + 1)};
    double h = a[0], size = std::fabs(a[0]);
    half.value[1] = h;
    half.size[1] = size;
    for (int k = 2; k <= K; ++k) {
        const int j = k - 1;
        if (j % 2 == 0) {
            h = h - a[j] / (j + 1) / (j - 1);
            size += std::fabs(a[j]) / ((j + 1.0) * (j - 1.0));
        }
        half.value[k] = h;
        half.size[k] = size;
    }
    return half;
}

// Step 7. The exact fit's grid minimum: every exact grid value lies within
// e_grid of the screened one, x = -1 within its own bound.
struct GridMinimum {
    double estimate;  // the screened minimum
    double low, high;
};
GridMinimum enclosedGridMinimum(const ScreenedGrid &screened, const GrowthSums &onGrid,
                                const GrowthSums &atEnds, double drift, int k) {
    const double eGrid = seriesError(onGrid, k) + drift, eEnd = seriesError(atEnds, k) + drift;
    const double *gridMinima = screened.minima.data(), *atMinusOne = screened.atMinusOne.data();
    GridMinimum v;
    v.estimate = std::min(gridMinima[k - 1], atMinusOne[k]);
    v.low = std::min(gridMinima[k - 1] - eGrid, atMinusOne[k] - eEnd);
    v.high = std::min(gridMinima[k - 1] + eGrid, atMinusOne[k] + eEnd);
    return v;
}

// Step 7. Correction factor G in [gLow, gHigh]; G = 1 exactly when surely uncorrected.
Range correctionFactorRange(const GridMinimum &v) {
    double gLow = 1, gHigh = 1;
    if (v.low < 0) {
        gLow = correctionFactor(v.low) * (1 - correctionRounding * u);
        gHigh = v.high < 0 ? std::min(1.0, correctionFactor(v.high) * (1 + correctionRounding * u))
                           : 1.0;
    }
    return {gLow, gHigh};
}

// Steps 8 and 9. Half-integral h = G (H - 1/2) + 1/2 with H and h known to
// within eH and eh; the normalisation factors from it. Leaves o uncertain
// where the sign of h is not certain.
void normalisationRanges(int k, const HalfIntegrals &half, double drift, Range G, double perWidth,
                         OrderNormalisation &o) {
    const double H = half.value[k];
    // The raw half-integral's distance from the exact fit's reaches h through
    // the factor g (the fit scales its coefficients by g before it sums):
    // charged unscaled, a pole's small g (about 1 / (2 |v|)) would leave h
    // hundreds of times wider than it is.
    const double eH = halfIntegralError(k, half.size[k]) + drift;
    const double eCorrected = halfIntegralError(k, half.size[k] + 1);
    double hLow = inf, hHigh = -inf, sgLow = inf, sgHigh = -inf, bLow = inf, bHigh = -inf;
    for (double g : {G.low, G.high}) {
        const double eh = (eCorrected + g * eH) * (1 + boundArithmetic);
        for (double e : {-eh, eh}) {
            const double hv = g * (H - 0.5) + 0.5 + e;
            hLow = std::min(hLow, hv);
            hHigh = std::max(hHigh, hv);
            sgLow = std::min(sgLow, perWidth * g / hv);
            sgHigh = std::max(sgHigh, perWidth * g / hv);
            bLow = std::min(bLow, perWidth * (1 - g) * 0.5 / hv);
            bHigh = std::max(bHigh, perWidth * (1 - g) * 0.5 / hv);
        }
    }
    if (!(hLow > 0) || !std::isfinite(hHigh)) return;  // normalisation not certain
    o.certain = true;
    o.drift = drift;
    o.H = H;
    o.sgLow = sgLow * (1 - normalisationRounding * u);
    o.sgHigh = sgHigh * (1 + normalisationRounding * u);
    o.bLow = std::max(0.0, bLow * (1 - normalisationRounding * u));
    o.bHigh = bHigh * (1 + normalisationRounding * u);
}

// Step 6. Observations: those with a moderate weight vectorised together with
// one bound, the few near or at the ends of the node with the bound of x = +-1.
struct ObservationSets {
    const double *inner = nullptr;  // the sample's own positions, or `gathered`
    size_t nInner = 0;
    std::unique_ptr<double[]> gathered;  // (written before read: not filled first)
    std::vector<double> outer;
    double innerWeight = 1;  // W of the inner set
};
ObservationSets splitObservations(const NodeSample &sample) {
    const double *x = sample.x, *w = sample.w;
    const int n = sample.n;
    const double count = n;
    const double weightCut = weightCutBase + weightCutPerRoot * std::sqrt(count);
    const auto isInner = [weightCut](double weight) { return weight > 0 && weight <= weightCut; };
    // A node's positions ascend and the weight grows towards its ends, so the
    // inner points are most often one run between the two ends' few: the
    // screening then reads them in place. Otherwise they are gathered, in
    // their order. Either way the same points in the same order.
    int runStart = 0, runEnd = n;
    while (runStart < n && !isInner(w[runStart])) ++runStart;
    while (runEnd > runStart && !isInner(w[runEnd - 1])) --runEnd;
    ObservationSets sets;
    bool oneRun = true;
    for (int j = runStart; j < runEnd && oneRun; ++j) {
        oneRun = isInner(w[j]);
        if (w[j] > sets.innerWeight) sets.innerWeight = w[j];
    }
    sets.inner = x + runStart;
    sets.nInner = static_cast<size_t>(runEnd - runStart);
    if (oneRun) {
        sets.outer.assign(x, x + runStart);
        sets.outer.insert(sets.outer.end(), x + runEnd, x + n);
    } else {
        sets.gathered.reset(new double[n]);
        sets.nInner = 0;
        sets.innerWeight = 1;
        for (int j = 0; j < n; ++j) {
            const double weight = w[j];
            if (isInner(weight)) {
                sets.gathered[sets.nInner++] = x[j];
                if (weight > sets.innerWeight) sets.innerWeight = weight;
            } else {
                sets.outer.push_back(x[j]);
            }
        }
        sets.inner = sets.gathered.get();
    }
    sets.innerWeight *=
        1 + weightRounding;  // w carries the rounding of 1 - x^2, relatively large near the cut
    return sets;
}

// Per-order constants of the observation pass. The pass works with
// y / alpha_k (the raw series plus a shift), all orders scaled by one power
// of two; orders that cannot be bounded (and order 1, always fitted
// exactly) get constants giving y = 1.
struct OrderPlan {
    bool usable = false;
    double rho = 0, deltaInner = 0, deltaOuter = 0, alpha = 1, beta = 0, top = 0;
};

// Step 10 for order k, whose normalisation is certain: the screening's own
// factors alpha_k and beta_k, and how far each fitted value can be from the
// screened one. Not usable where the order cannot be bounded.
OrderPlan fittedValueAllowance(int k, const OrderNormalisation &o, double perWidth,
                               const GrowthSums &atInner, const GrowthSums &atEnds) {
    OrderPlan p;
    const double drift = o.drift, H = o.H, vMinEstimate = o.vMinEstimate;
    const double sgLow = o.sgLow, sgHigh = o.sgHigh, bLow = o.bLow, bHigh = o.bHigh;

    // The screening's own factors, from the estimated grid minimum.
    const double g = correctionFactor(vMinEstimate);
    const double h = g * (H - 0.5) + 0.5;
    if (!(h > 0)) return p;
    const double alphaK = perWidth * g / h;
    const double betaK = perWidth * (1 - g) * 0.5 / h;
    const double dSG = std::max(std::fabs(sgHigh - alphaK), std::fabs(sgLow - alphaK));
    const double dB = std::max(std::fabs(bHigh - betaK), std::fabs(bLow - betaK));

    // Step 10. Each fitted value within rho |v| + delta of the screened one.
    p.rho = dSG * (1 + stepRounding * u) / alphaK + valueRelativeRounding * u;
    auto delta = [&](const GrowthSums &gs) {
        const double eInc = incrementalSeriesError(gs, k) + drift;
        const double xi = clenshawError(gs, k, sgHigh, bHigh);
        const double d = dSG * (betaK * (1 + stepRounding * u) / alphaK + eInc) + alphaK * eInc +
                         dB + xi + valueRelativeRounding * u * betaK;
        return d * (1 + valueDeltaRounding * u) + deltaFloor;
    };
    p.deltaInner = delta(atInner);
    p.deltaOuter = delta(atEnds);
    if (!(p.rho < rhoLimit)) return p;

    // The largest y / alpha_k any observation can have.
    p.alpha = alphaK;
    p.beta = betaK;
    p.top = atEnds.absSum[k] * topMargin + (betaK + p.deltaOuter) / alphaK;
    if (!std::isfinite(p.top) || !(p.top > 0) || !std::isfinite(std::log(alphaK))) return p;
    p.usable = true;
    return p;
}

// Step 11's scale and the observation pass's per-order constants ([k - 1]
// for order k), with the raw series scaled by it.
struct ScaledPass {
    int e;            // the scale is 2^e
    double up, down;  // 2^e and 2^-e
    std::vector<double> shiftInner, shiftOuter, floorInner, floorOuter;
    std::vector<double> scaledA;
};

// Step 11. One power of two 2^e for every order (exact: it only moves
// exponents) puts every scaled y / alpha_k at or below 2; with floors of at
// least 2^-60, products of 16 values stay normal. Orders whose floors do not
// fit become unusable.
ScaledPass scaleScreenedValues(const NodeProjections &projections, std::vector<OrderPlan> &plan) {
    const double *a = projections.a;
    const int K = projections.K;
    ScaledPass pass;
    pass.shiftInner.assign(K, 1.0);
    pass.shiftOuter.assign(K, 1.0);
    pass.floorInner.assign(K, 1.0);
    pass.floorOuter.assign(K, 1.0);
    double top = 0;
    for (int k = 2; k <= K; ++k)
        if (plan[k].usable) top = std::max(top, plan[k].top);
    const int e = top > 0 ? -(std::ilogb(top) + 1) : 0;
    pass.e = e;
    const double floorScaled = std::ldexp(1.0, scaledFloorExponent);
    // Multiplying by a power of two is ldexp, to the bit.
    const double up = std::ldexp(1.0, e), down = std::ldexp(1.0, -e);
    pass.up = up;
    pass.down = down;
    for (int k = 2; k <= K; ++k) {
        OrderPlan &p = plan[k];
        if (!p.usable) continue;
        pass.shiftInner[k - 1] = (p.beta + p.deltaInner) / p.alpha * up;
        pass.shiftOuter[k - 1] = (p.beta + p.deltaOuter) / p.alpha * up;
        pass.floorInner[k - 1] = std::max(floorScaled, p.deltaInner / p.alpha * up);
        pass.floorOuter[k - 1] = std::max(floorScaled, p.deltaOuter / p.alpha * up);
        const double topScaled = p.top * up;
        p.usable = !(pass.floorInner[k - 1] > floorToTop * topScaled ||
                     pass.floorOuter[k - 1] > floorToTop * topScaled) &&
                   // Each floor, unscaled, must stay above realmin for the lower bound to hold.
                   floorScaled * down * p.alpha >= smallestUnscaledFloor;
    }
    for (int k = 1; k <= K; ++k) {
        if (plan[k].usable) continue;
        // y = max(series - inf, 1) = 1, whatever the series.
        pass.shiftInner[k - 1] = pass.shiftOuter[k - 1] = -inf;
        pass.floorInner[k - 1] = pass.floorOuter[k - 1] = 1;
    }
    pass.scaledA.resize(K);
    for (int m = 0; m < K; ++m) pass.scaledA[m] = a[m] * up;
    return pass;
}

// The observation pass over each set: per order ([k - 1]) the sum of ln of
// the scaled y and, for the orders up to upperBoundOrders, the least scaled y.
struct ScreenedObservations {
    double nInner, nOuter;
    std::vector<double> logInner, logOuter, minInner, minOuter;
    // Where tied observations were screened once per value: the rounding of
    // their weighted sums (empty where none were).
    std::vector<double> tiedRounding;
};

// Runs of equal positions (tied observations) among n, as they come; none
// where there are more than mostRuns.
struct PositionRuns {
    std::vector<double> value;
    std::vector<double> count;
};
PositionRuns positionRuns(const double *x, std::size_t n, std::size_t mostRuns) {
    const auto same = [x](std::size_t j) {
        return std::memcmp(&x[j], &x[j - 1], sizeof(double)) == 0;
    };
    std::size_t runs = n > 0;
    for (std::size_t j = 1; j < n && runs <= mostRuns; ++j) runs += !same(j);
    PositionRuns result;
    if (runs > mostRuns || runs == 0) return result;
    for (std::size_t j = 0; j < n; ++j) {
        if (j > 0 && same(j)) {
            result.count.back() += 1;
            continue;
        }
        result.value.push_back(x[j]);
        result.count.push_back(1);
    }
    return result;
}

// One set's observations screened into logSum and minY. Where its runs of
// tied observations are long, each value is screened once: the values of
// equal count c together, their sum of ln y taken c times (step 12's
// weighted sums); rounding[k - 1] gathers the magnitudes that charge.
// Returns how many weighted terms were added (0: screened one by one).
int screenSet(KernelLevel level, const double *x, std::size_t n, const ScaledPass &pass,
              const double *shift, const double *floor, int K, int upperBoundOrders, double *logSum,
              double *minY, std::vector<double> &rounding) {
    const PositionRuns runs = n >= static_cast<std::size_t>(tuning::tiedScreeningFrom)
                                  ? positionRuns(x, n, n / tuning::tiedScreeningRuns)
                                  : PositionRuns{};
    if (runs.value.empty()) {
        screenObservations(level, x, static_cast<int>(n), pass.scaledA.data(), shift, floor, K,
                           upperBoundOrders, logSum, minY);
        return 0;
    }
    std::vector<std::size_t> byCount(runs.value.size());
    for (std::size_t r = 0; r < byCount.size(); ++r) byCount[r] = r;
    std::sort(byCount.begin(), byCount.end(),
              [&](std::size_t l, std::size_t r) { return runs.count[l] < runs.count[r]; });
    if (rounding.empty()) rounding.assign(K, 0.0);
    std::vector<double> positions, classSum(K);
    int classes = 0;
    for (std::size_t first = 0; first < byCount.size(); ++classes) {
        const double c = runs.count[byCount[first]];
        positions.clear();
        for (; first < byCount.size() && runs.count[byCount[first]] == c; ++first)
            positions.push_back(runs.value[byCount[first]]);
        std::fill(classSum.begin(), classSum.end(), 0.0);
        screenObservations(level, positions.data(), static_cast<int>(positions.size()),
                           pass.scaledA.data(), shift, floor, K, upperBoundOrders, classSum.data(),
                           minY);
        for (int k = 0; k < K; ++k) {
            const double term = c * classSum[k];
            logSum[k] = logSum[k] + term;
            rounding[k] += std::fabs(term);
        }
    }
    return classes;
}

ScreenedObservations screenObservationSets(KernelLevel level, const ObservationSets &sets,
                                           const ScaledPass &pass, int K, int upperBoundOrders) {
    ScreenedObservations screened;
    screened.nInner = static_cast<double>(sets.nInner);
    screened.nOuter = static_cast<double>(sets.outer.size());
    screened.logInner.assign(K, 0.0);
    screened.logOuter.assign(K, 0.0);
    screened.minInner.assign(K, inf);
    screened.minOuter.assign(K, inf);
    std::vector<double> magnitudes;
    int terms = screenSet(level, sets.inner, sets.nInner, pass, pass.shiftInner.data(),
                          pass.floorInner.data(), K, upperBoundOrders, screened.logInner.data(),
                          screened.minInner.data(), magnitudes);
    terms += screenSet(level, sets.outer.data(), sets.outer.size(), pass, pass.shiftOuter.data(),
                       pass.floorOuter.data(), K, upperBoundOrders, screened.logOuter.data(),
                       screened.minOuter.data(), magnitudes);
    if (terms > 0) {
        // Step 12's weighted sums: each class's logarithms off by
        // productLogRounding of their magnitude, times c; each product by c
        // and each addition within (terms + 2) u of the magnitudes.
        screened.tiedRounding.resize(K);
        for (int k = 0; k < K; ++k)
            screened.tiedRounding[k] =
                (productLogRounding + (terms + 2) * u) * magnitudes[k] * (1 + boundArithmetic);
    }
    return screened;
}

// Step 12 for a usable order k: its estimate and bounds from the pass's sums
// (b.positiveOnGrid is left as it is).
void boundLikelihood(int k, const OrderPlan &p, const ScaledPass &pass,
                     const ScreenedObservations &screened, double count, int upperBoundOrders,
                     LikelihoodBounds &b) {
    const double ln2 = std::log(2.0);
    const int e = pass.e;
    const double down = pass.down;
    const double nInner = screened.nInner, nOuter = screened.nOuter;
    const std::vector<double> &minInner = screened.minInner, &minOuter = screened.minOuter;
    const std::vector<double> &floorInner = pass.floorInner, &floorOuter = pass.floorOuter;
    // ln y = ln(scaled y / alpha_k) + ln alpha_k - e ln 2.
    const double logAlpha = std::log(p.alpha);
    const double sumLog =
        screened.logInner[k - 1] + screened.logOuter[k - 1] + count * (logAlpha - e * ln2);
    const double estimate = -sumLog;
    auto unscaled = [&](double scaledValue) { return scaledValue * down * p.alpha; };
    // Step 12. Rounding of the exact likelihood's own sum and of the screening's products.
    // Without the minima (high orders) a value may have been clamped.
    const bool clamped =
        k > upperBoundOrders ||
        (nInner > 0 && !(minInner[k - 1] > floorInner[k - 1] * (1 + clampMargin))) ||
        (nOuter > 0 && !(minOuter[k - 1] > floorOuter[k - 1] * (1 + clampMargin)));
    const double termSize =
        clamped ? clampedTermSize
                : 1 + std::max(
                          std::fabs(std::log(unscaled(std::min(minInner[k - 1], minOuter[k - 1])))),
                          std::fabs(std::log(p.alpha * p.top)) + 1);
    const double slop =
        likelihoodSumRounding * u * (count + likelihoodSumTerms) * count * termSize +
        productRounding * u * count +
        productRounding * u * count * (std::fabs(logAlpha) + std::abs(e) * ln2 + 1) +
        productLogRounding * std::fabs(sumLog) +
        (screened.tiedRounding.empty() ? 0.0 : screened.tiedRounding[k - 1]);

    b.estimate = estimate;
    b.low = estimate - count * std::log1p(p.rho) - slop;
    b.high = inf;
    if (!clamped) {
        double widen = 0;
        bool valid = true;
        auto add = [&](double nSet, double minSet, double delta) {
            if (nSet == 0) return;
            const double m = unscaled(minSet);
            const double f = 1 - p.rho - 2 * delta / m;
            if (!(f > upperFactorLimit))
                valid = false;
            else
                widen -= nSet * std::log(f);
        };
        add(nInner, minInner[k - 1], p.deltaInner);
        add(nOuter, minOuter[k - 1], p.deltaOuter);
        if (valid) b.high = estimate + widen + slop;
    }
}

}  // namespace

std::vector<double> screeningGrid() {
    std::vector<double> grid(nGrid - 1);
    for (int i = 1; i < nGrid; ++i) grid[i - 1] = gridPoint(i, nGrid);
    return grid;
}

std::vector<OrderNormalisation> orderNormalisations(KernelLevel level,
                                                    const NodeProjections &projections,
                                                    double perWidth,
                                                    const std::vector<double> &grid) {
    const double *a = projections.a, *aError = projections.aError;
    const int K = projections.K;
    std::vector<OrderNormalisation> result(K + 1);
    if (K < 2) return result;
    const GrowthSums atEnds = growthSums(a, aError, K, inf);
    const GrowthSums onGrid = growthSums(a, aError, K, gridWeight);
    const ScreenedGrid screened = screenGrid(level, projections, grid);  // step 6
    const std::vector<double> drift = coefficientDrift(projections);     // step 3
    const HalfIntegrals half = rawHalfIntegrals(projections);            // step 8

    for (int k = 2; k <= K; ++k) {
        if (beyondTheAnalysis(k)) continue;
        OrderNormalisation &o = result[k];
        const GridMinimum v = enclosedGridMinimum(screened, onGrid, atEnds, drift[k], k);
        o.vMinEstimate = v.estimate;
        o.positiveOnGrid = v.low > 0;
        normalisationRanges(k, half, drift[k], correctionFactorRange(v), perWidth, o);
    }
    return result;
}

std::vector<LikelihoodBounds> screenLikelihoods(KernelLevel level, const NodeSample &sample,
                                                const NodeProjections &projections,
                                                int upperBoundOrders,
                                                const std::vector<double> &grid) {
    const double *a = projections.a, *aError = projections.aError;
    const int K = projections.K, n = sample.n;
    std::vector<LikelihoodBounds> bounds(K + 1, LikelihoodBounds{-inf, inf, 0.0, false});
    if (K < 2 || n < 1) return bounds;
    const double width = sample.right - sample.left;
    const double count = n;
    const double perWidth = count / width;

    const ObservationSets sets = splitObservations(sample);  // step 6
    const GrowthSums atEnds = growthSums(a, aError, K, inf);
    const GrowthSums atInner = growthSums(a, aError, K, sets.innerWeight);
    // Steps 6 to 9.
    const std::vector<OrderNormalisation> normalisation =
        orderNormalisations(level, projections, perWidth, grid);

    std::vector<OrderPlan> plan(K + 1);
    for (int k = 2; k <= K; ++k) {
        if (beyondTheAnalysis(k)) continue;
        const OrderNormalisation &o = normalisation[k];
        bounds[k].positiveOnGrid = o.positiveOnGrid;
        if (!o.certain) continue;  // normalisation not certain
        plan[k] = fittedValueAllowance(k, o, perWidth, atInner, atEnds);  // step 10
    }
    const ScaledPass pass = scaleScreenedValues(projections, plan);  // step 11
    const ScreenedObservations screened =
        screenObservationSets(level, sets, pass, K, upperBoundOrders);
    for (int k = 2; k <= K; ++k) {
        if (!plan[k].usable) continue;
        boundLikelihood(k, plan[k], pass, screened, count, upperBoundOrders, bounds[k]);  // step 12
    }
    return bounds;
}

std::vector<char> selectCandidateOrders(const std::vector<LikelihoodBounds> &bounds,
                                        FitCoverage coverage) {
    const bool negativeToo = coverage == FitCoverage::AllPenalties;
    const int K = static_cast<int>(bounds.size()) - 1;
    std::vector<char> candidate(K + 1, 0);
    if (K < 1) return candidate;
    const double ln2 = std::log(2.0);

    // Step 13. Upper lines ell_j(q) = fHigh(j) + q * j (1 + 4u), q = penalty / 2; their
    // lower envelope bounds the lowest cost from above.
    std::vector<CostLine> lines;
    for (int j = K; j >= 1; --j) {  // decreasing slope
        const LikelihoodBounds &b = bounds[j];
        if (!std::isfinite(b.high)) continue;
        const double f = ln2 * (j + 2) + b.high;
        lines.push_back({j * (1 + hullSlack * u), f + hullSlack * u * (std::fabs(f) + 1)});
    }
    const CostEnvelope envelope = lowerCostEnvelope(lines, negativeToo ? -inf : 0.0);

    candidate[1] = 1;
    for (int k = 2; k <= K; ++k) {
        const LikelihoodBounds &b = bounds[k];
        if (std::isnan(b.low)) continue;                   // a NaN likelihood is never chosen
        if (!(b.low > -inf) || envelope.pieces.empty()) {  // unbounded: fit it exactly
            candidate[k] = 1;
            continue;
        }
        const double f = ln2 * (k + 2) + b.low;
        const double intercept = f - hullSlack * u * (std::fabs(f) + 1);
        const double slope = k * (1 - hullSlack * u);
        // Negative penalties: the slope's allowance works the other way there.
        // Below 0 the rounding of (k * 0.5) * penalty works the other way round:
        // the lower line is steeper, k (1 + 4u), and each upper line flatter,
        // j (1 - 4u), than the lines above, which hold for q >= 0. The envelope
        // then lies at most 8u K |q| above the hull and the lower line 8u k |q|
        // below its form above, so its slope there is k (1 - 4u) + 8u (k + K).
        if (negativeToo && reachesEnvelopeAtOrBelowZero(
                               envelope, {slope + 2 * hullSlack * u * (k + K), intercept})) {
            candidate[k] = 1;
            continue;
        }
        if (reachesEnvelope(envelope, {slope, intercept})) candidate[k] = 1;
    }
    return candidate;
}

std::vector<char> selectCandidateOrdersAt(const std::vector<LikelihoodBounds> &bounds,
                                          double penalty) {
    const int K = static_cast<int>(bounds.size()) - 1;
    std::vector<char> candidate(K + 1, 0);
    if (K < 1) return candidate;
    // orderCost(k, penalty, L) is (t1 + t2) + L with t1 + t2 rounded the same
    // way whatever L is, and a rounded sum never decreases when an operand
    // grows: a likelihood in [low, high] costs between the costs of low and
    // high, to the bit. The order with the lowest upper cost is a candidate
    // (its lower cost is no higher), so every order left out costs strictly
    // more than a fitted one, with its exact likelihood or its estimate.
    double lowestUpper = inf;
    for (int k = 1; k <= K; ++k) {
        const double c = orderCost(k, penalty, bounds[k].high);
        if (c < lowestUpper) lowestUpper = c;
    }
    candidate[1] = 1;
    for (int k = 2; k <= K; ++k) {
        const double c = orderCost(k, penalty, bounds[k].low);
        if (std::isnan(c)) {  // an unbounded order under an infinite penalty: fit it
            candidate[k] = 1;
            continue;
        }
        // A cost at or above realmax is never taken by the pruning.
        if (c <= lowestUpper && c < realmax) candidate[k] = 1;
    }
    return candidate;
}

}  // namespace pwpoly
