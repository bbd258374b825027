#include "bounds/order_exclusion.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "bounds/bound_constants.h"
#include "bounds/fast_chebyshev_sums.h"
#include "bounds/screening_bounds.h"
#include "bounds/sorted_search.h"
#include "common/constants.h"
#include "common/tuning.h"
#include "series/chebyshev.h"
#include "series/fit_kernels.h"
#include "tree/pruning.h"

// Step 15 of screening_bounds.md: negativePartBounds for its (g'), then the bound in the
// order of its sub-steps (a) to (h), (i) where those leave high orders, and (j).
namespace pwpoly {

using namespace bounds;

namespace {

// sin z from below for 0 <= z <= pi / 2, without the library: the larger of
// Jordan's 2 z / pi and the Taylor bound z - z^3 / 6, each lowered for its
// own rounding.
double sineFromBelow(double z) {
    const double jordan = z * (2 / 3.1415926535897936) * (1 - 4 * u);
    const double taylor = (z - z * z * z / 6) * (1 - 8 * u) - 8 * u * z;
    return std::max(jordan, taylor);
}

}  // namespace

std::vector<double> negativePartBounds(const double *x, const double *w, int n, int K,
                                       const ObservationAngles *angles) {
    std::vector<double> none;
    if (n < 1 || K < 2) return none;
    const double pi = 3.141592653589793;  // within 1.3e-16 of pi
    // (i) Angles t_j = acos(x_j) with the checked bound on their error
    // (step 16 (a)); one slack eps for two angles, the images 2 pi - t and
    // every rounded ring boundary (values below 4 pi: 64 u 4 pi).
    const bool given = angles && angles->theta.size() == static_cast<std::size_t>(n);
    std::vector<double> computed;
    if (!given) computed.resize(n);
    double angleError = 0;
    for (int j = 0; j < n; ++j) {
        if (!(x[j] >= -1 && x[j] <= 1) || !(w[j] >= 0) || !std::isfinite(w[j])) return none;
        if (given) {
            angleError = std::max(angleError, angles->error[j]);
        } else {
            computed[j] = std::acos(x[j]);
            angleError = std::max(angleError, acosDistanceBound(x[j], computed[j]));
        }
    }
    const std::vector<double> &angle = given ? angles->theta : computed;
    const double eps = 2 * angleError + 64 * u * (4 * pi) + 1e-15;
    // The zone where every D_k, k <= K, is positive: distance <= pi / (K - 1/2).
    const double zone = pi / (K - 0.5) * (1 - 8 * u);
    if (!(eps <= zone / 8)) return none;

    // (ii) Sources: every weighted angle and its images -t and 2 pi - t, sorted,
    // with prefix sums of the weights. A node's observations come in
    // ascending order, so their angles descend and the images -t, t and
    // 2 pi - t are each a sorted run, in this order: written straight into
    // place; only input in any other order needs the sort (the root's
    // sources are three per observation, so the pairs are made only then).
    std::size_t count = 0;
    for (int l = 0; l < n; ++l) count += w[l] > 0;
    count *= 3;
    // Past the sources, four infinite ones: the pointers below step without
    // a test for the end.
    std::vector<double> at(count + 4, HUGE_VAL), prefix(count + 1, 0.0);
    {
        std::size_t i = 0;
        const auto add = [&](double where, double weight) {
            at[i] = where;
            prefix[i + 1] = prefix[i] + weight;
            ++i;
        };
        for (int l = 0; l < n; ++l)
            if (w[l] > 0) add(-angle[l], w[l]);
        for (int l = n - 1; l >= 0; --l)
            if (w[l] > 0) add(angle[l], w[l]);
        for (int l = 0; l < n; ++l)
            if (w[l] > 0) add(2 * pi - angle[l], w[l]);
    }
    if (!std::is_sorted(at.begin(), at.begin() + static_cast<std::ptrdiff_t>(count))) {
        struct Source {
            double at, weight;
        };
        std::vector<Source> sources;
        sources.reserve(count);
        for (int l = 0; l < n; ++l)
            if (w[l] > 0) sources.push_back({-angle[l], w[l]});
        for (int l = n - 1; l >= 0; --l)
            if (w[l] > 0) sources.push_back({angle[l], w[l]});
        for (int l = 0; l < n; ++l)
            if (w[l] > 0) sources.push_back({2 * pi - angle[l], w[l]});
        std::sort(sources.begin(), sources.end(),
                  [](const Source &l, const Source &r) { return l.at < r.at; });
        for (std::size_t i = 0; i < count; ++i) {
            at[i] = sources[i].at;
            prefix[i + 1] = prefix[i] + sources[i].weight;
        }
    }
    const double total = prefix[count];

    // (iii) Rings of computed distance (r_i, r_(i+1)], r_i = zone 2^i - eps, the
    // first one's inside the zone; a ring's sources lie at least
    // max(zone, zone 2^i - 2 eps) away, where 1 / (2 sin(d / 2)) is at most
    // perSource[i].
    std::vector<double> radius{zone - eps};
    std::vector<double> perSource;
    for (int i = 0; radius.back() <= 2 * pi + 1; ++i) {
        const double nearest = std::max(zone, std::ldexp(zone, i) - 2 * eps);
        const double halfAngle = std::min(0.5 * nearest, 1.5707963267948966 * (1 - 2 * u));
        perSource.push_back(1 / (2 * sineFromBelow(halfAngle)) * (1 + 4 * u));
        radius.push_back(std::ldexp(zone, i + 1) - eps);
    }
    const std::size_t rings = perSource.size();
    // Each ring's weight from two prefix differences: within twice the prefix
    // sums' rounding of the whole weight.
    const double prefixError = 2 * summationFactor * (double(count) + 2) * u * total;
    const double ringsError = prefixError * 2 * perSource[0] * 2;

    // (iv) For every observation, in the order of its angle, pointers to the
    // ring boundaries on both sides move one way only.
    // Ascending data have ascending angles from the last observation down:
    // only other input needs the order made and sorted.
    bool descending = true;
    for (int j = 1; j < n && descending; ++j) descending = !(angle[j - 1] < angle[j]);
    std::vector<int> order;
    if (!descending) {
        order.resize(n);
        for (int j = 0; j < n; ++j) order[j] = n - 1 - j;
        std::sort(order.begin(), order.end(), [&](int l, int r) { return angle[l] < angle[r]; });
    }
    std::vector<std::size_t> above(rings + 1, 0), below(rings + 1, 0);
    std::vector<double> negative(n);
    const double perObservation = 1 / (pi * n) * (1 + 8 * u) * (1 + 4 * u * double(rings));
    for (int position = 0; position < n; ++position) {
        const int j = descending ? n - 1 - position : order[position];
        const double t = angle[j];
        for (std::size_t i = 0; i <= rings; ++i) {
            // above[i]: sources at <= t + r_i; below[i]: sources at < t - r_i.
            // The sources ascend, so how many of the next four pass is how far
            // a pointer moves: one well-predicted branch per four sources
            // instead of an exit at an irregular point. (In locals: stepping
            // the stored pointers would wait on each store.)
            const double up = t + radius[i], down = t - radius[i];
            std::size_t a = above[i], b = below[i], step = 4;
            while (step == 4) {
                const double *next = &at[a];
                step = std::size_t(next[0] <= up) + std::size_t(next[1] <= up) +
                       std::size_t(next[2] <= up) + std::size_t(next[3] <= up);
                a += step;
            }
            for (step = 4; step == 4;) {
                const double *next = &at[b];
                step = std::size_t(next[0] < down) + std::size_t(next[1] < down) +
                       std::size_t(next[2] < down) + std::size_t(next[3] < down);
                b += step;
            }
            above[i] = a;
            below[i] = b;
        }
        double sum = 0;
        for (std::size_t i = 0; i < rings; ++i) {
            const double ringWeight = (prefix[above[i + 1]] - prefix[above[i]]) +
                                      (prefix[below[i]] - prefix[below[i + 1]]);
            sum += std::max(0.0, ringWeight) * perSource[i];
        }
        negative[j] =
            (sum * (1 + summationFactor * double(rings) * u) + ringsError) * perObservation;
    }
    return negative;
}

namespace {

// The node's count and the roundings every sub-step below charges.
struct NodeScale {
    double count;        // n
    double perWidth;     // >= n / (R - L)
    double sumRounding;  // of a sum over the n observations
};

// (a)'s sums b_m with their distance from the exact real sums, and the
// reference's inverses they are taken against.
struct ReferenceSums {
    bool constantReference = true;  // every inverse_j is firstInverse
    double firstInverse = 0;
    std::vector<double> inverse;  // 1 / q_j, padded with zeros; empty where not needed
    std::vector<double> b, bError;
    double inverseSum = 0;  // >= sum_j 1 / q_j
};

std::vector<double> referenceInverses(const ReferenceFit &reference, int n, int padded,
                                      double firstInverse) {
    std::vector<double> inverse(padded, 0.0);
    for (int j = 0; j < n; ++j) inverse[j] = reference.constant ? firstInverse : 1 / reference.q[j];
    return inverse;
}

// (a) b_m = sum_j T_m(x_j) / q_j, every observation (the ends too), and
// their distance from the exact real sums.
// The reference values are taken as exactly 1 / inverse_j (any positive
// value will do), so that the sums below use them without rounding.
// A constant reference (order 1's fit) needs no per-observation arrays:
// q_j equal makes every inverse_j equal, and then the steps below take
// that one value. Otherwise the inverses are made and compared.
ReferenceSums referenceSums(KernelLevel level, const NodeSample &sample,
                            const NodeProjections &projections, const ReferenceFit &reference,
                            const AllOrdersContext &context, const NodeScale &scale) {
    const double *x = sample.x, *q = reference.q;
    const int n = sample.n, padded = sample.padded, K = projections.K;
    ReferenceSums sums;
    sums.firstInverse = 1 / q[0];
    bool &constantReference = sums.constantReference;
    if (!reference.constant)
        for (int j = 1; j < n && constantReference; ++j) constantReference = q[j] == q[0];
    std::vector<double> &inverse = sums.inverse;
    if (!constantReference) {
        inverse = referenceInverses(reference, n, padded, sums.firstInverse);
        constantReference = true;
        for (int j = 0; j < n && constantReference; ++j)
            constantReference = inverse[j] == inverse[0];
    }
    std::vector<double> &b = sums.b, &bError = sums.bError;
    b.resize(K);
    bError.resize(K);
    if (constantReference && projections.unweightedSums && K <= tuning::allOrderSumsFrom) {
        // A constant reference 1 / v: b_m = v U_m from the caller's loose sums
        // U_m of T_m(x_j), each within the loose bound of U_0 = n (whose v
        // multiple is the loose bound of b_0), one rounding of the product more.
        const double v = sums.firstInverse;
        for (int m = 0; m < K; ++m) b[m] = v * projections.unweightedSums[m];
        sums.inverseSum = b[0] * (1 + scale.sumRounding);
        for (int m = 0; m < K; ++m)
            bError[m] = (looseProjectionSumError(b[0], padded, m) +
                         chebyshevRecurrenceError(m) * sums.inverseSum + 2 * u * std::fabs(b[m])) *
                        (1 + boundArithmetic);
    } else {
        // Many orders: the low ones summed directly, the rest all at once with
        // their bound (step 16), which is from the exact real sums already.
        if (inverse.empty()) inverse = referenceInverses(reference, n, padded, sums.firstInverse);
        const ChebyshevSums allOrders =
            K > tuning::allOrderSumsFrom
                ? chebyshevSumsAllOrders(level, x, inverse.data(), n, K, context.angles,
                                         context.accuracy, context.tables)
                : ChebyshevSums{};
        const int directOrders = allOrders.sums.empty() ? K : tuning::directSumOrders;
        projectionSumsExactBelow(level, x, inverse.data(), padded, 2, directOrders, b.data());
        for (int m = directOrders; m < K; ++m) b[m] = allOrders.sums[m];
        sums.inverseSum = b[0] * (1 + scale.sumRounding);
        for (int m = 0; m < K; ++m)
            bError[m] = (m < directOrders ? looseProjectionSumError(b[0], padded, m) +
                                                chebyshevRecurrenceError(m) * sums.inverseSum
                                          : allOrders.error[m]) *
                        (1 + boundArithmetic);
    }
    return sums;
}

struct Threshold {
    double at, inverse, c;
};

// (b)'s sum C0 from below and the floor's thresholds, with the sorted
// thresholds and prefix sums that (g) charges the floor from: made only when
// some V passes the lowest threshold (most nodes never need them, and sorting
// costs O(n log n)). V changes little from one order to the next: each search
// for the thresholds below it starts from the last one's count (lastBelow).
struct ReferenceTerms {
    double c0Low = 0;  // <= C0
    std::vector<Threshold> thresholds;
    std::vector<double> cLowOf;  // per observation, where the reference is not constant
    double constantCLow = 0;
    double cSize = 0;
    double lowestThreshold = std::numeric_limits<double>::infinity();
    std::vector<double> prefixInverse, prefixC, atValues;  // empty until sorted
    int lastBelow = 0;
};

// (b) C0 = sum_j (1 - log q_j), from below, and the floor's thresholds:
// for v below -q_j c_j, c_j = log(q_j / realmin) - 1, the floor beats the
// tangent line. cLow_j <= c_j.
ReferenceTerms referenceTerms(const ReferenceSums &sums, const double *q, int n,
                              const NodeScale &scale, const std::vector<char> &apart = {},
                              double apartCount = 0) {
    const double count = scale.count - apartCount, sumRounding = scale.sumRounding;
    const double firstInverse = sums.firstInverse;
    const std::vector<double> &inverse = sums.inverse;
    ReferenceTerms terms;
    const double logFloor = std::log(realmin);
    double c0 = 0, c0Size = 0;
    std::vector<Threshold> &thresholds = terms.thresholds;
    std::vector<double> &cLowOf = terms.cLowOf;
    double &cSize = terms.cSize;
    if (sums.constantReference) {
        // Every observation alike: the sums are products (one rounding each,
        // within the sums' own rounding terms below), and the n equal
        // thresholds one entry carrying their n-fold weight.
        const double logQ = -std::log(firstInverse);
        c0 = count * (1 - logQ);
        c0Size = count * (1 + std::fabs(logQ));
        const double c = (logQ - logFloor) - 1;
        const double cLow = c - floorThresholdSlack * (std::fabs(logQ) + std::fabs(logFloor) + 1);
        thresholds.push_back({q[0] * cLow, count * firstInverse, count * cLow});
        terms.constantCLow = cLow;
        cSize = count * std::fabs(cLow);
    } else {
        thresholds.reserve(n);
        cLowOf.assign(n, 0.0);
        for (int j = 0; j < n; ++j) {
            if (!apart.empty() && apart[j]) continue;
            const double logQ = -std::log(inverse[j]);  // log of the reference 1 / inverse_j
            c0 += 1 - logQ;
            c0Size += 1 + std::fabs(logQ);
            const double c = (logQ - logFloor) - 1;
            const double cLow =
                c - floorThresholdSlack * (std::fabs(logQ) + std::fabs(logFloor) + 1);
            thresholds.push_back({q[j] * cLow, inverse[j], cLow});
            cLowOf[j] = cLow;
            cSize += std::fabs(cLow);
        }
    }
    terms.c0Low = c0 - (sumRounding + stepRounding * u) * c0Size * (1 + boundArithmetic);
    for (const Threshold &t : thresholds)
        terms.lowestThreshold = std::min(terms.lowestThreshold, t.at);
    return terms;
}

// The thresholds sorted, with prefix sums.
void sortThresholds(ReferenceTerms &terms) {
    std::vector<Threshold> &thresholds = terms.thresholds;
    const auto byThreshold = [](const Threshold &l, const Threshold &r) { return l.at < r.at; };
    if (!std::is_sorted(thresholds.begin(), thresholds.end(), byThreshold))
        std::sort(thresholds.begin(), thresholds.end(), byThreshold);
    const int entries = static_cast<int>(thresholds.size());
    terms.prefixInverse.assign(entries + 1, 0.0);
    terms.prefixC.assign(entries + 1, 0.0);
    terms.atValues.resize(entries);
    for (int j = 0; j < entries; ++j) {
        terms.prefixInverse[j + 1] = terms.prefixInverse[j] + thresholds[j].inverse;
        terms.prefixC[j + 1] = terms.prefixC[j] + thresholds[j].c;
        terms.atValues[j] = thresholds[j].at;
    }
    // Read no more: the columns above hold all (g) needs, and the root's
    // entries are one per observation.
    std::vector<Threshold>().swap(thresholds);
}

// (g) The floor's charge Xi(V) = sum_j max(0, V / q_j - cLow_j) >= what the
// floor takes from the line (step 15's concavity bound).
double floorLoss(ReferenceTerms &terms, double V, double inverseSum, double sumRounding) {
    if (!(V > terms.lowestThreshold)) return 0.0;  // no threshold below V
    if (terms.atValues.empty()) sortThresholds(terms);
    const int below = terms.lastBelow = countBelowFrom(
        terms.atValues.data(), static_cast<int>(terms.atValues.size()), V, terms.lastBelow);
    if (below == 0) return 0.0;
    const double loss = V * terms.prefixInverse[below] - terms.prefixC[below];
    // Rounding of the prefix sums and of the classification at the threshold.
    return std::max(0.0, loss) + (sumRounding + stepRounding * u) * (V * inverseSum + terms.cSize) *
                                     (1 + boundArithmetic);
}

// (c) The mixing factor g of every order is at most gHigh: the exact fit's
// grid minimum is at most its value at any grid point, which a few points
// of the grid bound from above (steps 5 to 7).
// Until the probes are made, their minima stand at +inf: gHigh = 1, which
// bounds every g.
void screenProbes(KernelLevel level, const double *a, int K, std::vector<double> &probeMinima) {
    constexpr int probeCount = 64;
    double probes[probeCount];
    for (int i = 0; i < probeCount; ++i) probes[i] = gridPoint(15 + 31 * i, nGrid);
    screenSeriesMinima(level, probes, probeCount, a, K, probeMinima.data());
}

double mixingFactorHigh(double probeMinimum, const GrowthSums &onGrid, int k, double drift) {
    const double vHigh = probeMinimum + (seriesError(onGrid, k) + drift) * (1 + boundArithmetic);
    return vHigh < 0 ? std::min(1.0, 1 / (1 - (vHigh + vHigh)) * (1 + correctionRounding * u))
                     : 1.0;
}

// Running sums over the coefficients, one order at a time.
struct CoefficientSums {
    double dot = 0, dotSize = 0, dotError = 0;  // sum a_m b_m, sum |a_m b_m|, its error
    double absSum = 0, growth = 0, drift = 0;   // S, G (W = inf), D of steps 3 to 5
    double half = 0, halfSize = 0;              // H as the exact fit sums it
    double realSum = 0;                         // sum of realDistance below the order
};

void addCoefficient(CoefficientSums &s, int m, const NodeProjections &projections,
                    const ReferenceSums &sums, const std::vector<double> &realDistance) {
    const double *a = projections.a, *aError = projections.aError;
    const double *b = sums.b.data(), *bError = sums.bError.data();
    const double size = std::fabs(a[m]) + aError[m];
    s.dot = s.dot + a[m] * b[m];
    s.dotSize += std::fabs(a[m] * b[m]);
    s.dotError += (aError[m] * (std::fabs(b[m]) + bError[m]) + std::fabs(a[m]) * bError[m]) *
                  (1 + stepRounding * u);
    s.absSum += size;
    s.growth += size * (0.5 * m * (m + 1.0));
    s.drift = (s.drift + aError[m]) * (1 + stepRounding * u);
    if (!realDistance.empty()) s.realSum = (s.realSum + realDistance[m]) * (1 + stepRounding * u);
    if (m == 0) {
        s.half = a[0];
        s.halfSize = std::fabs(a[0]);
    } else if (m % 2 == 0) {
        s.half = s.half - a[m] / (m + 1) / (m - 1);
        s.halfSize += std::fabs(a[m]) / ((m + 1.0) * (m - 1.0));
    }
}

// (d)'s denominator at both ends of g's range and the fit's factors.
struct Normalisation {
    double dAtTop, dAtZero;  // g (H - 1/2) + 1/2 from below at g = gHigh and g = 0
    double grow;             // the factors' rounding
    double scale;            // >= s g
    double constant;         // >= s (1 - g) / 2
};

// (d) The normalisation's denominator g (H - 1/2) + 1/2, from below, for
// g in (0, gHigh]: linear in g, so positive at both ends or not used (false).
bool normalisationFromBelow(int k, double gHigh, const CoefficientSums &s, double perWidth,
                            Normalisation &d) {
    // The raw half-integral's error reaches h through g (step 8): the lower
    // line g (H - 1/2 - eH) + 1/2 - eCorrected, positive at both ends.
    const double eH = halfIntegralError(k, s.halfSize) + s.drift;
    const double eCorrected = halfIntegralError(k, s.halfSize + 1) * (1 + boundArithmetic);
    d.dAtTop = gHigh * (s.half - 0.5) + 0.5 - (eCorrected + gHigh * eH * (1 + boundArithmetic));
    d.dAtZero = 0.5 - eCorrected;
    if (!(d.dAtTop > 0) || !(d.dAtZero > 0)) return false;
    d.grow = 1 + normalisationRounding * u;
    // s g and s (1 - g) / 2 at most (s g grows with g; s (1 - g) / 2 is monotone).
    d.scale = perWidth * gHigh / d.dAtTop * d.grow;
    d.constant = perWidth * std::max(0.5 / d.dAtZero, 0.5 * (1 - gHigh) / d.dAtTop) * d.grow;
    return true;
}

struct ValueError {
    double coefficientSize;  // the fit's coefficients' magnitudes, its constant included
    double error;
};

// (f) Every computed value differs from f by the coefficients' own rounding
// (3u of their magnitudes) and Clenshaw's error (at W = inf: any point).
ValueError computedValueError(const Normalisation &d, const CoefficientSums &s) {
    ValueError value;
    value.coefficientSize = d.scale * s.absSum + d.constant;
    value.error = (valueRelativeRounding * u * value.coefficientSize +
                   clenshawError(s.growth, s.absSum, d.scale, d.constant)) *
                  (1 + boundArithmetic);
    return value;
}

// (e) sum_j f(x_j) / q_j for f = s (g p + (1 - g) / 2): linear over
// linear in g, so at most its larger end value.
double lineSumHigh(int k, double gHigh, const CoefficientSums &s, const Normalisation &d,
                   double valueError, double inverseSum, double perWidth) {
    const double dotHigh = s.dot + s.dotError * (1 + boundArithmetic) + (k + 2) * u * s.dotSize;
    const double atTop = (gHigh * dotHigh + (1 - gHigh) * 0.5 * inverseSum) / d.dAtTop;
    const double atZero = 0.5 * inverseSum / d.dAtZero;
    double lineSum = perWidth * std::max(atTop, atZero) * d.grow;
    lineSum += valueError * inverseSum;
    return lineSum;
}

// (g) How negative a computed value can be, -v <= s (g |p| - (1 - g) / 2):
// largest at g = gHigh (V, the floor's charge then floorLoss(V)).
double mostNegativeValue(double gHigh, const CoefficientSums &s, const Normalisation &d,
                         double valueError, double perWidth) {
    const double negative =
        std::max(0.0, perWidth * (gHigh * s.absSum - 0.5 * (1 - gHigh)) / d.dAtTop * d.grow);
    return (negative + valueError) * (1 + boundArithmetic);
}

// (h) The exact likelihood's own rounding (largest |log v| as in step 12).
double likelihoodRounding(const ValueError &value, double count) {
    const double largest = value.coefficientSize + value.error;
    // |log v| + 1 is below clampedTermSize for every v in [1e-300, 1e300].
    const double termSize = largest >= 1e-300 && largest <= 1e300
                                ? clampedTermSize
                                : std::max(clampedTermSize, std::fabs(std::log(largest)) + 1);
    return likelihoodSumRounding * u * (count + likelihoodSumTerms) * count * termSize;
}

// (g') XiStar = sum_j max(0, (scaleStar P_j + offsetStar) / q_j - cLow_j),
// the floor's charge of every order from the first pass's largest factors.
double negativePartCharge(const std::vector<double> &negativePart, double scaleStar,
                          double offsetStar, const ReferenceSums &sums, const ReferenceTerms &terms,
                          int n, double sumRounding, const std::vector<char> &apart) {
    double sum = 0;
    for (int j = 0; j < n; ++j) {
        if (!apart.empty() && apart[j]) continue;
        const double V = (scaleStar * negativePart[j] + offsetStar) * (1 + boundArithmetic);
        const double inverseJ = sums.constantReference ? sums.firstInverse : sums.inverse[j];
        const double cLowJ = sums.constantReference ? terms.constantCLow : terms.cLowOf[j];
        sum += std::max(0.0, V * inverseJ * (1 + 4 * u) - cLowJ);
    }
    return sum * (1 + sumRounding) + sumRounding * terms.cSize * (1 + boundArithmetic);
}

// (g') How far the exact fit's coefficients lie from the exact real
// projections that negativePartBounds is for, per order: the fit's summation
// and recurrence errors (steps 1b and 2), the scaling's rounding.
std::vector<double> coefficientDistances(const NodeSample &sample,
                                         const NodeProjections &projections, double sumRounding) {
    const double *x = sample.x, *w = sample.w, *a = projections.a, *aError = projections.aError;
    const int n = sample.n, padded = sample.padded, K = projections.K;
    const std::vector<double> recurrence = weightedRecurrenceErrors(x, w, n, K);
    double weightSum = 0;
    for (int j = 0; j < n; ++j) weightSum += w[j];
    weightSum *= 1 + sumRounding;
    const double fitScale = (2 / PI) / n;
    std::vector<double> realDistance(K);
    for (int m = 0; m < K; ++m)
        realDistance[m] = (fitScale *
                               (looseProjectionSumError(weightSum, padded, m) + recurrence[m] +
                                2 * u * weightSum) *
                               (1 + 4 * u) +
                           4 * u * fitScale * weightSum + u * (std::fabs(a[m]) + aError[m])) *
                          (1 + boundArithmetic);
    return realDistance;
}

// (i) Observations set apart from the line: where one observation carries a
// weight far above the others (next to an end of the node), every high
// order's fit has a spike there, of height about its weight times the order
// over n, and the tangent line charges that spike linearly, where the
// likelihood takes only its logarithm. An observation set apart is charged
// -log of an upper bound on its computed value instead, from the order's
// incremental series at its position, and the line's sums leave it out.
struct ApartGroup {
    double x;        // its position
    double count;    // observations at it (equal positions, equal reference)
    double W;        // >= 1 / sqrt(1 - x^2), +inf where that is not bounded
    double inverse;  // 1 / q there, as the line's sums take it
};

struct ApartSet {
    std::vector<ApartGroup> groups;
    std::vector<char> member;  // per observation
    double count = 0;
};

// The observations of weight above step 6's cut, at most mostApart of the
// heaviest, grouped by equal position and reference.
ApartSet chooseApart(const NodeSample &sample, const ReferenceSums &sums) {
    constexpr int mostApart = 64;
    const double *x = sample.x, *w = sample.w;
    const int n = sample.n;
    ApartSet apart;
    const double cut = weightCutBase + weightCutPerRoot * std::sqrt(double(n));
    std::vector<int> heavy;
    for (int j = 0; j < n; ++j)
        if (w[j] > cut && std::isfinite(w[j])) heavy.push_back(j);
    if (heavy.empty()) return apart;
    if (heavy.size() > static_cast<std::size_t>(mostApart)) {
        std::nth_element(heavy.begin(), heavy.begin() + mostApart, heavy.end(),
                         [&](int l, int r) { return w[l] > w[r]; });
        heavy.resize(mostApart);
    }
    std::sort(heavy.begin(), heavy.end());
    apart.member.assign(n, 0);
    for (int j : heavy) {
        const double inverse = sums.constantReference ? sums.firstInverse : sums.inverse[j];
        apart.member[j] = 1;
        apart.count += 1;
        if (!apart.groups.empty() && apart.groups.back().x == x[j] &&
            apart.groups.back().inverse == inverse) {
            apart.groups.back().count += 1;
            continue;
        }
        // W from below-rounded d <= 1 - x^2 (step 1b).
        const double d = (1 - x[j] * x[j]) * (1 - 2 * u) - 2 * u;
        const double W =
            d > 0 ? 1 / std::sqrt(d) * (1 + 4 * u) : std::numeric_limits<double>::infinity();
        apart.groups.push_back({x[j], 1, W, inverse});
    }
    return apart;
}

// The line's sums without the observations set apart: b'_m = b_m - sum over
// the groups of fl(count / q) T_m(x), T_m by the recurrence (within step 1b's
// recurrenceGrowth u min(m^2, m W) of the real one), the subtractions within
// (groups + 1) u of the magnitudes.
ReferenceSums sumsWithoutApart(const ReferenceSums &sums, const ApartSet &apart, int K,
                               const NodeScale &scale) {
    ReferenceSums out = sums;
    std::vector<double> &b = out.b, &bError = out.bError;
    const double groups = double(apart.groups.size());
    std::vector<double> removed(K, 0.0), removedSize(K, 0.0), removedError(K, 0.0);
    for (const ApartGroup &group : apart.groups) {
        const double c = group.count * group.inverse;
        const double x2 = group.x + group.x;
        double previous = 1, current = group.x;
        for (int m = 0; m < K; ++m) {
            const double t = m == 0 ? 1.0 : current;
            const double term = c * t;
            removed[m] = removed[m] + term;
            removedSize[m] += std::fabs(term);
            const double spread = std::min(double(m) * m, double(m) * group.W);
            // T_m's recurrence error, c's own rounding (|T_m| <= 1.01), the product's.
            removedError[m] +=
                c * (1 + u) * recurrenceGrowth * u * spread + 1.01 * u * c + u * std::fabs(term);
            if (m >= 1) {
                const double next = x2 * current - previous;
                previous = current;
                current = next;
            }
        }
    }
    for (int m = 0; m < K; ++m) {
        const double before = b[m];
        b[m] = before - removed[m];
        bError[m] =
            (bError[m] + removedError[m] +
             (groups + 2) * u * (std::fabs(before) + removedSize[m]) * (1 + stepRounding * u)) *
            (1 + boundArithmetic);
    }
    out.inverseSum = std::max(0.0, (b[0] + bError[0]) * (1 + scale.sumRounding));
    return out;
}

// Each group's incremental series p_k(x) = p_(k-1)(x) + a_(k-1) T_(k-1)(x),
// advanced one order at a time with the line's running sums, and its
// growth sum G_k at its W (step 5).
struct ApartSeries {
    std::vector<double> previous, current, value, growth;
};

ApartSeries startApartSeries(const ApartSet &apart) {
    const std::size_t groups = apart.groups.size();
    ApartSeries series{std::vector<double>(groups, 0.0), std::vector<double>(groups, 1.0),
                       std::vector<double>(groups, 0.0), std::vector<double>(groups, 0.0)};
    return series;
}

void advanceApartSeries(ApartSeries &series, const ApartSet &apart, int m,
                        const NodeProjections &projections) {
    const double size = std::fabs(projections.a[m]) + projections.aError[m];
    for (std::size_t g = 0; g < apart.groups.size(); ++g) {
        const double x = apart.groups[g].x;
        // T_m at x: 1, x, then the recurrence.
        double t;
        if (m == 0) {
            t = 1;
        } else if (m == 1) {
            t = x;
            series.previous[g] = 1;
            series.current[g] = x;
        } else {
            t = (x + x) * series.current[g] - series.previous[g];
            series.previous[g] = series.current[g];
            series.current[g] = t;
        }
        series.value[g] = series.value[g] + projections.a[m] * t;
        series.growth[g] += size * std::min(0.5 * m * (m + 1.0), m * apart.groups[g].W);
    }
}

// (i) sum over the groups of count (-log max(vUp, realmin)), from below, where
// vUp >= every computed value of the order at the group's position: the fit
// s (g p + (1 - g) / 2), linear over linear in g, at most its larger end value,
// with p within the incremental series' error and the drift of the value
// formed, then the computed value's own error.
double apartCharge(const ApartSeries &series, const ApartSet &apart, int k, double gHigh,
                   const CoefficientSums &running, const Normalisation &d, double valueError,
                   double perWidth) {
    double sum = 0, size = 0;
    for (std::size_t g = 0; g < apart.groups.size(); ++g) {
        const double seriesBound =
            secondOrderMargin * u *
            (incrementalGrowth * series.growth[g] + (k + incrementalSizeOffset) * running.absSum);
        const double pHigh =
            series.value[g] + (seriesBound + running.drift) * (1 + boundArithmetic);
        const double atTop = (gHigh * pHigh + (1 - gHigh) * 0.5) / d.dAtTop;
        const double atZero = 0.5 / d.dAtZero;
        const double vUp = (perWidth * std::max(atTop, atZero) * d.grow + valueError) * (1 + 8 * u);
        const double term = -std::log(std::max(vUp, realmin));
        const double low = term - (productLogRounding * std::fabs(term) + logAbsoluteError);
        sum = sum + apart.groups[g].count * low;
        size += apart.groups[g].count * (std::fabs(low) + 1);
    }
    return sum - (double(apart.groups.size()) + 2) * 2 * u * size * (1 + boundArithmetic);
}

// What every order's bound reads besides the floor's thresholds: the
// projections, (a)'s sums, (c)'s probe minima and grid growth sums, and the
// orders to bound.
struct OrderBoundsInput {
    const NodeProjections *projections;
    const ReferenceSums *sums;
    const double *probeMinima;  // K entries, +inf until the probes are screened
    const GrowthSums *onGrid;
    NodeScale scale;
    int n;
    int fromOrder;
    ExclusionTarget target;
};

// The bounds, from the floor's first charge alone or, given the negative
// part, with both: then in two passes, the first taking the largest
// factors over the orders, so that one sum over the observations (XiStar)
// bounds the floor's charge for every order; the second makes the bounds.
// With apart given, the sums and terms are those without its observations,
// which (i) charges by themselves. Each order keeps the larger of its bound
// and lower[k] as given, and an order lower already settles for the target
// is passed over (the cheap running sums still advance).
void boundEveryOrder(const OrderBoundsInput &in, ReferenceTerms &terms,
                     const std::vector<double> &negativePart,
                     const std::vector<double> &realDistance, std::vector<double> &lower,
                     const ApartSet *apart = nullptr) {
    const std::vector<char> noMembers;
    const std::vector<char> &members = apart ? apart->member : noMembers;
    const NodeProjections &projections = *in.projections;
    const ReferenceSums &sums = *in.sums;
    const double perWidth = in.scale.perWidth;
    const int passes = negativePart.empty() ? 1 : 2;
    double scaleStar = 0, offsetStar = 0, xiStar = std::numeric_limits<double>::infinity();
    for (int pass = 0; pass < passes; ++pass) {
        const bool collecting = pass + 1 < passes;
        if (pass == 1)
            xiStar = negativePartCharge(negativePart, scaleStar, offsetStar, sums, terms, in.n,
                                        in.scale.sumRounding, members);
        CoefficientSums running;
        ApartSeries series;
        if (apart && !collecting) series = startApartSeries(*apart);
        for (int k = 1; k <= projections.K; ++k) {
            addCoefficient(running, k - 1, projections, sums, realDistance);
            if (apart && !collecting) advanceApartSeries(series, *apart, k - 1, projections);
            if (k < in.fromOrder) continue;
            if (4 * u * double(k) * k > maxOrderSquaredU) break;  // steps 4 and 5 need k^2 u small
            // Settled by an earlier bound: kept, and left out of both passes
            // (XiStar then covers the orders bounded here, which is all it needs).
            if (orderCost(k, in.target.penalty, lower[k]) > in.target.referenceCost) continue;

            // (c) gHigh; (d) the normalisation, or no bound; (f) the values' error.
            const double gHigh =
                mixingFactorHigh(in.probeMinima[k - 1], *in.onGrid, k, running.drift);
            Normalisation normalisation;
            if (!normalisationFromBelow(k, gHigh, running, perWidth, normalisation)) continue;
            const ValueError value = computedValueError(normalisation, running);

            if (collecting) {
                // -v_j <= s g (P_j + realSum) + valueError, s g <= scale.
                scaleStar = std::max(scaleStar, normalisation.scale);
                offsetStar =
                    std::max(offsetStar, normalisation.scale * running.realSum + value.error);
                continue;
            }
            // (The first pass needs only the factors above.)
            // (e) the line; (g) what the floor costs it; (h) the exact likelihood's rounding.
            const double lineSum = lineSumHigh(k, gHigh, running, normalisation, value.error,
                                               sums.inverseSum, perWidth);
            const double V =
                mostNegativeValue(gHigh, running, normalisation, value.error, perWidth);
            const double loss =
                std::min(floorLoss(terms, V, sums.inverseSum, in.scale.sumRounding), xiStar);
            const double slop = likelihoodRounding(value, in.scale.count);
            const double apartLow = apart ? apartCharge(series, *apart, k, gHigh, running,
                                                        normalisation, value.error, perWidth)
                                          : 0.0;
            // (j) The tangent at lambda q_j for lambda >= 1 (any positive
            // reference will do): C0 - m log(lambda) - line / lambda, m the
            // observations on the line, with the floor's charges made at
            // lambda = 1 (they only fall as lambda grows). lambda = line / m
            // takes a line far above m (spikes of a high order at the
            // observations) at its logarithm.
            const double lineCount = in.scale.count - (apart ? apart->count : 0.0);
            const double lambda = lineCount > 0 ? std::max(1.0, lineSum / lineCount) : 1.0;
            double lineCharge = lineSum;
            if (lambda > 1) {
                const double logLambda = std::log(lambda);
                lineCharge = lineCount * (logLambda * (1 + productLogRounding) + logAbsoluteError) *
                                 (1 + 2 * u) +
                             lineSum / lambda * (1 + 2 * u);
                lineCharge = std::min(lineCharge, lineSum);
            }
            const double bound = terms.c0Low - lineCharge - loss - slop + apartLow;
            if (std::isfinite(bound))
                lower[k] = std::max(lower[k], bound - boundArithmetic * std::fabs(bound));
        }
    }
}

}  // namespace

std::vector<double> likelihoodLowerBounds(KernelLevel level, const NodeSample &sample,
                                          const NodeProjections &projections,
                                          const ReferenceFit &reference, int fromOrder,
                                          const ExclusionTarget &target,
                                          const AllOrdersContext &context) {
    const int n = sample.n, K = projections.K;
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<double> lower(K + 1, -inf);
    if (target.previous && target.previous->size() == lower.size()) lower = *target.previous;
    if (K < fromOrder || n < 1) return lower;
    NodeScale scale;
    scale.count = n;
    scale.perWidth = scale.count / (sample.right - sample.left) * (1 + stepRounding * u);
    scale.sumRounding = summationFactor * scale.count * u + stepRounding * u;

    // Between the stages below, each about n K of work.
    const double work = static_cast<double>(n) * K;
    const auto poll = [&context, work] {
        if (context.progress) context.progress->poll(work);
    };
    // (a) The sums b_m; (b) C0 and the floor's thresholds.
    const ReferenceSums sums = referenceSums(level, sample, projections, reference, context, scale);
    poll();
    ReferenceTerms terms = referenceTerms(sums, reference.q, n, scale);
    // (c) The probes' minima, +inf until screened.
    std::vector<double> probeMinima(K, HUGE_VAL);
    const GrowthSums onGrid = growthSums(projections.a, projections.aError, K, gridWeight);

    OrderBoundsInput input;
    input.projections = &projections;
    input.sums = &sums;
    input.probeMinima = probeMinima.data();
    input.onGrid = &onGrid;
    input.scale = scale;
    input.n = n;
    input.fromOrder = fromOrder;
    input.target = target;
    const std::vector<double> none;
    // (g') Per observation, how negative the raw series can be at any order
    // (negativePartBounds), and how far the exact fit's coefficients lie from
    // the exact real projections that bound is for: the fit's summation and
    // recurrence errors (steps 1b and 2), the scaling's rounding. It costs
    // O(n log K) more, and its charge only tightens the bounds (the loss
    // taken is the smaller of the two): made only when the first charge alone
    // leaves orders unsettled well above fromOrder.
    const auto leftFrom = [&](int from) {
        for (int k = from; k <= K; ++k)
            if (!(orderCost(k, target.penalty, lower[k]) > target.referenceCost)) return true;
        return false;
    };
    if (fromOrder <= 2) {
        // Order 1 as the reference: nine nodes in ten have every order settled
        // with g taken up to 1, without the probes. Only where an order is
        // left are they made, and the bounds made again; both hold, and each
        // order keeps the larger. (Against a fitted reference of higher order
        // the orders near it need the probes' g.)
        boundEveryOrder(input, terms, none, none, lower);
        poll();
        if (leftFrom(fromOrder)) {
            screenProbes(level, projections.a, K, probeMinima);
            boundEveryOrder(input, terms, none, none, lower);
            poll();
        }
    } else {
        screenProbes(level, projections.a, K, probeMinima);
        boundEveryOrder(input, terms, none, none, lower);
        poll();
    }
    bool leftHigh = false;
    for (int k = fromOrder + tuning::negativePartAbove + 1; k <= K && !leftHigh; ++k)
        leftHigh = !(orderCost(k, target.penalty, lower[k]) > target.referenceCost);
    if (!leftHigh) return lower;
    NegativePartMemo ownMemo;
    NegativePartMemo &memo = context.negativePartMemo ? *context.negativePartMemo : ownMemo;
    if (!memo.made) {
        memo.bound = negativePartBounds(sample.x, sample.w, n, K, context.angles);
        memo.made = true;
        poll();
    }
    const std::vector<double> &negativePart = memo.bound;
    const std::vector<double> realDistance =
        negativePart.empty() ? std::vector<double>{}
                             : coefficientDistances(sample, projections, scale.sumRounding);
    boundEveryOrder(input, terms, negativePart, realDistance, lower);
    poll();
    // (i) Still orders left high: again with the heaviest observations set
    // apart, where some weigh more than step 6's cut. Each order keeps the
    // larger bound.
    leftHigh = false;
    for (int k = fromOrder + tuning::negativePartAbove + 1; k <= K && !leftHigh; ++k)
        leftHigh = !(orderCost(k, target.penalty, lower[k]) > target.referenceCost);
    if (!leftHigh) return lower;
    const ApartSet apart = chooseApart(sample, sums);
    if (apart.groups.empty()) return lower;
    const ReferenceSums without = sumsWithoutApart(sums, apart, K, scale);
    ReferenceTerms withoutTerms =
        referenceTerms(without, reference.q, n, scale, apart.member, apart.count);
    OrderBoundsInput apartInput = input;
    apartInput.sums = &without;
    boundEveryOrder(apartInput, withoutTerms, negativePart, realDistance, lower, &apart);
    return lower;
}

}  // namespace pwpoly
