// Differential fuzz target: the fast fitting path against the straightforward
// form of the fits, which must agree to the last bit, at every kernel level
// this machine runs (the straightforward form is computed once per input).
//
// The input bytes decode into a call (see decodeCall): up to 400 observations
// built from raw doubles, coarse-grid and dyadic values, duplicates, clusters,
// smooth runs, ends of [0, 1] and values a hair from them, poles at either
// end, NaN and values outside [0, 1], sorted or not,
// and every corner of nBins, penalty and maxPolyOrder. Each call runs
//   1. the C computeDensity (fast) against oracle::computeDensity: every output
//      value's bits, and no write past out[nBins - 1];
//   2. when the straightforward fit is cheap enough, the two fitted trees node
//      by node: shape, counts, every coefficient array the fast path fitted,
//      the pruning decision and cost under the call's penalty and several
//      others, and for every node the own-order choice at penalties placed on
//      and around the breakpoints of the costs' lower hull;
//   3. in the same case, the every-order fits of the debug dump, which must
//      match the straightforward form in every order.
// The first difference prints the decoded call and aborts.
#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "call_defaults.h"
#include "fit/poly_fits.h"
#include "fuzz_bytes.h"
#include "kernels/kernel_level.h"
#include "pipeline.h"
#include "pwpolydensity.h"
#include "samples.h"
#include "straightforward_fits.h"
#include "tree/pruning.h"

namespace {

using pwpoly::IntervalNode;
using pwpoly::fuzzing::bitsOf;
using pwpoly::fuzzing::ByteReader;
using pwpoly::fuzzing::fromBits;

const double inf = std::numeric_limits<double>::infinity();
const double nan = std::numeric_limits<double>::quiet_NaN();
constexpr int maxData = 400;
constexpr int maxBins = 8192;
// Above this many estimated straightforward steps the trees are not compared
// (the straightforward fit would be refitted twice more); about 30 ms.
constexpr double treeCheckBudget = 3e7;
// Above this many the order limit is lowered to 60, so that no call costs
// more than about half a second (400 observations at the default limit pass).
constexpr double callBudget = 4e8;

// Identical bits; two NaNs count as equal where this build's compiler chose
// the straightforward form's NaN. Which NaN operand's sign and payload a
// result carries is the compiler's choice (operand order of "a + b"), not
// the arithmetic's: the g++ build, whose choice the fast path follows, compares
// NaN bits too (tests/fast_fits); a clang build compares NaN-ness.
bool sameBits(double a, double b) {
#if defined(__clang__)
    if (a != a && b != b) return true;
#endif
    return std::memcmp(&a, &b, sizeof a) == 0;
}

struct Call {
    std::vector<double> data;
    int nBins = 0;
    double penalty = 0;
    int maxPolyOrder = 0;
    std::vector<double> extraPenalties;  // pruned again on the fitted trees
    const char *kernels = "";            // the kernel level of a tree comparison
};

// Appends observations of one kind, chosen by the next byte.
void appendChunk(ByteReader &in, std::vector<double> &d, size_t target) {
    const double last = d.empty() ? 0.5 : d.back();
    const uint8_t kind = in.byte() % 24;
    switch (kind) {
        case 0:  // any bits at all: huge, tiny, subnormal, negative, infinite, NaN
            d.push_back(fromBits(in.u64()));
            break;
        case 1:
        case 2:  // uniform in [0, 1) from 53 random bits
            d.push_back(static_cast<double>(in.u64() >> 11) * 0x1p-53);
            break;
        case 3:
        case 4:  // coarse grid k/64: duplicates and dyadic points, 0 and 1 included
            d.push_back((in.byte() % 65) / 64.0);
            break;
        case 5:
        case 6:  // data rounded to two decimals
            d.push_back((in.byte() % 101) / 100.0);
            break;
        case 7: {  // dyadic k / 2^j, j up to 12
            const int j = in.byte() % 13;
            const int k = in.u16() % ((1 << j) + 1);
            d.push_back(std::ldexp(static_cast<double>(k), -j));
            break;
        }
        case 8:  // the ends and the middle of [0, 1]
            d.push_back(in.byte() % 3 * 0.5);
            break;
        case 9: {  // repeat the last value: a spike
            const int count = 1 + in.byte() % 64;
            for (int i = 0; i < count; ++i) d.push_back(last);
            break;
        }
        case 10: {  // a tight cluster a few ulps or a 2^-e spread around a centre
            const double centre = (in.u16() % 4097) / 4096.0;
            const int count = 1 + in.byte() % 48;
            const int e = 10 + in.byte() % 45;
            for (int i = 0; i < count; ++i)
                d.push_back(centre + std::ldexp(static_cast<double>(i) - count / 2, -e));
            break;
        }
        case 11:
        case 12:
        case 13: {  // a run of the smooth reference density
            std::mt19937_64 rng(in.u16());
            const int count = 1 + in.byte() % 200;
            for (int i = 0; i < count; ++i) d.push_back(pwpoly::testing::smoothMixtureDraw(rng));
            break;
        }
        case 14: {  // neighbours of the last value, one or a few ulps away
            const int steps = in.byte() % 4;
            double v = last;
            for (int i = 0; i <= steps; ++i) v = std::nextafter(v, (in.byte() & 1) ? inf : -inf);
            d.push_back(v);
            break;
        }
        case 15: {  // outside [0, 1]
            const double outside[] = {-1e-300, -0x1p-52, -0.25, -1,  1 + 0x1p-52,
                                      1.5,     2,        1e300, inf, -inf};
            d.push_back(outside[in.byte() % 10]);
            break;
        }
        case 16:
            d.push_back(nan);
            break;
        case 17: {  // just inside the ends
            const double nearEnds[] = {0x1p-1074,   1e-300,      0x1p-52,
                                       1 - 0x1p-53, 1 - 0x1p-52, 1 - 1e-12};
            d.push_back(nearEnds[in.byte() % 6]);
            break;
        }
        case 18: {  // an arithmetic run: i / m, evenly spread
            const int m = 1 + in.byte() % 255;
            const int count = 1 + in.byte() % 128;
            for (int i = 0; i < count; ++i) d.push_back(static_cast<double>(i % (m + 1)) / m);
            break;
        }
        case 19: {  // a steep density: u^p
            std::mt19937_64 rng(in.u16());
            std::uniform_real_distribution<double> u(0.0, 1.0);
            const double power = 1 + in.byte() % 12;
            const int count = 1 + in.byte() % 150;
            for (int i = 0; i < count; ++i) d.push_back(std::pow(u(rng), power));
            break;
        }
        case 22: {  // a pole at 1: 1 - u^p
            std::mt19937_64 rng(in.u16());
            std::uniform_real_distribution<double> u(0.0, 1.0);
            const double power = 2 + in.byte() % 6;
            const int count = 1 + in.byte() % 150;
            for (int i = 0; i < count; ++i) d.push_back(1 - std::pow(u(rng), power));
            break;
        }
        case 23: {  // one value 1e-11 to 1e-17 from an end: a weight far above the others'
            const double offsets[] = {1e-11, 1e-12, 1e-13, 1e-15, 1e-17};
            const double v = offsets[in.byte() % 5];
            d.push_back((in.byte() & 1) ? 1 - v : v);
            break;
        }
        default:  // a value near a node edge: k / 2^j nudged by an ulp
        {
            const int j = 1 + in.byte() % 10;
            const double v = std::ldexp(static_cast<double>(in.u16() % ((1 << j) + 1)), -j);
            d.push_back(std::nextafter(v, (in.byte() & 1) ? inf : -inf));
            break;
        }
    }
    if (d.size() > target) d.resize(target);
}

double decodePenalty(ByteReader &in, int n, bool allowNegative) {
    const double defaultPenalty = pwpoly::defaultPenalty(n);
    switch (in.byte() % 16) {
        case 0:
            return 0.0;
        case 1:
            return std::ldexp(1.0 + in.byte(), -30 - in.byte() % 40);  // small
        case 2:
        case 3:
        case 4:
            return defaultPenalty;
        case 5:
            return 1e300;
        case 6:
            return std::numeric_limits<double>::max();
        case 7:
            return inf;
        case 8:
            return nan;
        case 9: {  // any bits; a negative one only where allowed
            const double v = fromBits(in.u64());
            return allowNegative || !(v < 0) ? v : -v;
        }
        case 10:
        case 11:
            return in.u16() / 256.0;  // 0 .. 256
        case 12:
            return defaultPenalty * (1 + (in.byte() - 128) / 1024.0);
        case 13:
            return 1e6 * (1 + in.byte());
        case 14:
            if (allowNegative) {
                const double negatives[] = {-1e-9, -0.5, -1.5, -40, -1e300, -inf};
                return negatives[in.byte() % 6];
            }
            return 0.0;
        default:
            return std::ldexp(1.0, -1074 + in.byte() % 8);  // subnormal
    }
}

// Steps of the straightforward fit, summed over the tree's levels: a node of
// m observations costs about (2000 + m) K^2 / 2, and each level holds the
// sample once, so the root level dominates.
double straightforwardSteps(int n, int maxPolyOrder) {
    double steps = 0;
    for (double m = n; m >= 1; m /= 2) {
        const double k = std::max(1.0, std::min(m, static_cast<double>(maxPolyOrder)));
        steps += (n / m) * (2000 + m) * k * k / 2;
    }
    return steps;
}

Call decodeCall(const uint8_t *bytes, size_t size) {
    ByteReader in{bytes, size};
    Call call;
    const uint8_t sizeByte = in.byte();
    const int sizeRange[] = {8, 40, 160, maxData};
    const int n = 1 + in.u16() % sizeRange[sizeByte & 3];

    switch (in.byte() % 10) {
        case 0:
            call.nBins = 0;
            break;
        case 1:
            call.nBins = 1;
            break;
        case 2:
            call.nBins = 2 * (in.u16() % 1024) + 1;
            break;  // odd
        case 3:
            call.nBins = std::min(maxBins, n + 1 + in.u16() % 2048);
            break;  // more than n
        case 4:
            call.nBins = 1 << (in.byte() % 14);
            break;  // power of two
        case 5:
            call.nBins = -1 - in.byte() % 3;
            break;  // negative: nothing written
        case 6:
            call.nBins = in.u16() % (maxBins + 1);
            break;
        default:
            call.nBins = pwpoly::defaultBinCount(n);
            break;
    }

    const bool negativeAllowed = (in.byte() % 16) == 0;
    call.penalty = decodePenalty(in, n, negativeAllowed);

    switch (in.byte() % 8) {
        case 0: {
            const int low[] = {1, 0, -1, -7, std::numeric_limits<int>::min()};
            call.maxPolyOrder = low[in.byte() % 5];
            break;
        }
        case 1:
        case 2:
            call.maxPolyOrder = 2 + in.byte() % 11;
            break;  // small
        case 3:
            call.maxPolyOrder = 2 + in.byte() % 63;
            break;
        case 4:
            call.maxPolyOrder = n + 1 + in.byte();
            break;  // above n
        case 5:
            call.maxPolyOrder = std::numeric_limits<int>::max();
            break;
        default:
            call.maxPolyOrder = n;
            break;  // the default
    }

    if (straightforwardSteps(n, call.maxPolyOrder) > callBudget) call.maxPolyOrder = 60;

    const uint8_t flags = in.byte();
    for (int i = 0; i < 3; ++i)
        call.extraPenalties.push_back(decodePenalty(in, n, call.penalty < 0));

    while (call.data.size() < static_cast<size_t>(n) && in.left) appendChunk(in, call.data, n);
    // Out of bytes: fill with the smooth density, seeded by what was read.
    std::mt19937_64 rng(size * 0x9E3779B97F4A7C15ULL + call.data.size());
    while (call.data.size() < static_cast<size_t>(n))
        call.data.push_back(pwpoly::testing::smoothMixtureDraw(rng));

    if ((flags & 7) != 0) {  // sorted, NaN last, seven times in eight
        std::sort(call.data.begin(), call.data.end(), [](double a, double b) {
            if (std::isnan(a)) return false;
            if (std::isnan(b)) return true;
            return a < b;
        });
    }
    return call;
}

[[noreturn]] void reportDifference(const Call &call, const std::string &what) {
    std::fprintf(stderr, "\n=== fast path differs from the straightforward form: %s\n",
                 what.c_str());
    if (*call.kernels) std::fprintf(stderr, "kernel level: %s\n", call.kernels);
    std::fprintf(stderr, "nData = %zu, nBins = %d, penalty = %a (%.17g), maxPolyOrder = %d\n",
                 call.data.size(), call.nBins, call.penalty, call.penalty, call.maxPolyOrder);
    std::fprintf(stderr, "extra penalties:");
    for (double p : call.extraPenalties) std::fprintf(stderr, " %a", p);
    std::fprintf(stderr, "\ndata (hex floats, %%.17g):\n");
    for (size_t i = 0; i < call.data.size(); ++i)
        std::fprintf(stderr, "  [%zu] %a  %.17g\n", i, call.data[i], call.data[i]);
    std::fflush(stderr);
    std::abort();
}

std::string valuePair(const char *name, double fast, double slow) {
    char s[256];
    std::snprintf(s, sizeof s,
                  "%s: fast %a (%.17g, bits %016" PRIx64
                  "), straightforward %a (%.17g, bits %016" PRIx64 ")",
                  name, fast, fast, bitsOf(fast), slow, slow, bitsOf(slow));
    return s;
}

std::string nodeName(const IntervalNode *node, const std::string &path) {
    char s[160];
    std::snprintf(s, sizeof s, "node %s [%a, %a] nObs %d", path.empty() ? "root" : path.c_str(),
                  node->leftInterval, node->rightInterval, node->nObs);
    return s;
}

// Guard values past the output: a NaN with a payload no estimate produces.
const double guardValue = fromBits(0x7FF4DEADBEEF0001ULL);
constexpr int guardCount = 4;

void compareOutputs(const Call &call, const std::vector<double> &fast,
                    const std::vector<double> &slow, const char *stage) {
    const int written = std::max(call.nBins, 0);
    for (int i = 0; i < written; ++i) {
        if (!sameBits(fast[i], slow[i]))
            reportDifference(call, std::string(stage) + ", out[" + std::to_string(i) +
                                       "]: " + valuePair("value", fast[i], slow[i]));
    }
    for (int i = written; i < written + guardCount; ++i) {
        if (std::memcmp(&fast[i], &guardValue, sizeof guardValue) != 0 ||
            std::memcmp(&slow[i], &guardValue, sizeof guardValue) != 0)
            reportDifference(
                call, std::string(stage) + ": write past out[nBins - 1] at " + std::to_string(i));
    }
}

// The pruning's own-order choice for one node at one penalty, as the pruning
// makes it (ties keep the lower order, NaN never wins, realmax is the start).
struct OwnChoice {
    int index;
    double cost;
};

OwnChoice ownChoice(const IntervalNode *node, double penalty) {
    OwnChoice c{0, 1e300};
    for (int i = 0; i < node->maxPolyOrder; ++i) {
        const double cost = pwpoly::orderCost(i + 1, penalty, node->likelihoods[i]);
        if (c.cost > cost) c = {i, cost};
    }
    return c;
}

// Penalties at and around every breakpoint of the lower hull of the
// straightforward costs ln 2 (k + 2) + likelihood(k): where the screening
// bound has the least room.
std::vector<double> hullProbePenalties(const IntervalNode *slow, bool negativeToo) {
    std::vector<int> hull;
    std::vector<double> base(slow->maxPolyOrder);
    for (int i = 0; i < slow->maxPolyOrder; ++i) {
        base[i] = pwpoly::orderCost(i + 1, 0.0, slow->likelihoods[i]);
        if (!std::isfinite(base[i])) continue;
        // Lower convex hull of (k, base) in order of k (monotone chain).
        while (hull.size() >= 2) {
            const int a = hull[hull.size() - 2], b = hull.back();
            const double cross = (b - a) * (base[i] - base[a]) - (i - a) * (base[b] - base[a]);
            if (cross <= 0)
                hull.pop_back();
            else
                break;
        }
        hull.push_back(i);
    }
    std::vector<double> probes = {0.0, 1e-300, 1e300, inf, nan};
    if (negativeToo) probes.insert(probes.end(), {-1e-300, -1.0, -1e300, -inf});
    for (size_t h = 1; h < hull.size(); ++h) {
        const int a = hull[h - 1], b = hull[h];
        const double p = 2 * (base[a] - base[b]) / (b - a);
        if (!std::isfinite(p) || (p < 0 && !negativeToo)) continue;
        double up = p, down = p;
        probes.push_back(p);
        for (int s = 0; s < 3; ++s) {
            up = std::nextafter(up, inf);
            down = std::nextafter(down, -inf);
            probes.push_back(up);
            if (down >= 0 || negativeToo) probes.push_back(down);
        }
        probes.push_back(p * (1 + 1e-9));
        if (p * (1 - 1e-9) >= 0 || negativeToo) probes.push_back(p * (1 - 1e-9));
    }
    return probes;
}

void compareCoeffs(const Call &call, const IntervalNode *fast, const IntervalNode *slow, int k,
                   const std::string &where) {
    if (k > fast->maxPolyOrder)
        reportDifference(call, where + ": order " + std::to_string(k) +
                                   " is needed but the fast path keeps orders up to " +
                                   std::to_string(fast->maxPolyOrder) + " only");
    const double *cf = fast->coeffs[k - 1], *cs = slow->coeffs[k - 1];
    if (!cf)
        reportDifference(call, where + ": order " + std::to_string(k) +
                                   " is needed but the fast path has no coefficients for it");
    for (int m = 0; m < k; ++m) {
        if (!sameBits(cf[m], cs[m]))
            reportDifference(call, where + ": order " + std::to_string(k) + " coefficient " +
                                       std::to_string(m) + ": " +
                                       valuePair("coefficient", cf[m], cs[m]));
    }
}

// Compares two fitted trees node by node. everyOrder: the fast tree was
// fitted in every order and must match in all of them; otherwise in every
// order it fitted, and, with probeHull (a tree for many penalties), in the
// own-order choice at the hull probes (negative ones too for a tree fitted
// for every penalty). fewerOrders: a tree for the call's own penalty keeps
// only the orders up to each node's cheapest fitted one.
void compareFittedTrees(const Call &call, const IntervalNode *fast, const IntervalNode *slow,
                        bool everyOrder, bool probeHull, const std::string &path,
                        bool negativeToo = false, bool fewerOrders = false) {
    const std::string where = nodeName(slow, path);
    if (!fast || !slow) reportDifference(call, where + ": tree shapes differ");
    const bool ordersAgree =
        fewerOrders ? fast->maxPolyOrder >= 1 && fast->maxPolyOrder <= slow->maxPolyOrder
                    : fast->maxPolyOrder == slow->maxPolyOrder;
    // Fitted for its own penalty, the fast tree keeps nothing below a kept
    // piece; the pruning's comparison checks that the node is one.
    const bool released = fewerOrders && !fast->leftChild && !fast->rightChild;
    if ((!released && (fast->leftChild == nullptr) != (slow->leftChild == nullptr)) ||
        (!released && (fast->rightChild == nullptr) != (slow->rightChild == nullptr)) ||
        fast->nObs != slow->nObs || fast->firstObs != slow->firstObs || !ordersAgree ||
        !sameBits(fast->leftInterval, slow->leftInterval) ||
        !sameBits(fast->rightInterval, slow->rightInterval))
        reportDifference(call, where + ": node shape, interval or counts differ");
    for (int k = 1; k <= fast->maxPolyOrder; ++k) {
        if (!everyOrder && !fast->coeffs[k - 1]) continue;
        compareCoeffs(call, fast, slow, k, where);
        if (!sameBits(fast->likelihoods[k - 1], slow->likelihoods[k - 1]))
            reportDifference(call, where + ": order " + std::to_string(k) + ": " +
                                       valuePair("likelihood", fast->likelihoods[k - 1],
                                                 slow->likelihoods[k - 1]));
    }
    if (!everyOrder && probeHull) {
        for (double p : hullProbePenalties(slow, negativeToo)) {
            const OwnChoice f = ownChoice(fast, p), s = ownChoice(slow, p);
            if (f.index != s.index || !sameBits(f.cost, s.cost)) {
                char s1[128];
                std::snprintf(
                    s1, sizeof s1,
                    ": own-order choice at penalty %a: fast order %d, straightforward %d; ", p,
                    f.index + 1, s.index + 1);
                reportDifference(call, where + s1 + valuePair("cost", f.cost, s.cost));
            }
            compareCoeffs(call, fast, slow, s.index + 1, where);
        }
    }
    if (released) return;
    if (slow->leftChild)
        compareFittedTrees(call, fast->leftChild, slow->leftChild, everyOrder, probeHull,
                           path + "L", negativeToo, fewerOrders);
    if (slow->rightChild)
        compareFittedTrees(call, fast->rightChild, slow->rightChild, everyOrder, probeHull,
                           path + "R", negativeToo, fewerOrders);
}

// Compares the pruning decisions of two pruned trees node by node.
void comparePrunedTrees(const Call &call, const IntervalNode *fast, const IntervalNode *slow,
                        double penalty, const std::string &path) {
    const std::string where = nodeName(slow, path);
    char s[96];
    std::snprintf(s, sizeof s, " pruned at penalty %a", penalty);
    if (fast->optPolyOrder != slow->optPolyOrder)
        reportDifference(call, where + s + ": optPolyOrder fast " +
                                   std::to_string(fast->optPolyOrder) + ", straightforward " +
                                   std::to_string(slow->optPolyOrder));
    if (!sameBits(fast->prunedCost, slow->prunedCost))
        reportDifference(
            call, where + s + ": " + valuePair("prunedCost", fast->prunedCost, slow->prunedCost));
    if (slow->optPolyOrder >= 1) compareCoeffs(call, fast, slow, slow->optPolyOrder, where + s);
    if (slow->leftChild && !fast->leftChild) {
        // Released below a kept piece: only where the node is one.
        if (slow->optPolyOrder < 1)
            reportDifference(call, where + s + ": the fast tree has no children below a split");
        return;
    }
    if (slow->leftChild)
        comparePrunedTrees(call, fast->leftChild, slow->leftChild, penalty, path + "L");
    if (slow->rightChild)
        comparePrunedTrees(call, fast->rightChild, slow->rightChild, penalty, path + "R");
}

void estimateFromPrunedTree(const IntervalNode *root, const Call &call, std::vector<double> &out,
                            pwpoly::KernelLevel level) {
    std::fill(out.begin(), out.end(), guardValue);
    pwpoly::treeToEst(root, out.data(), call.nBins, 0, 0, level);
    const double factor = 1.0 / root->nObs;
    for (int i = 0; i < call.nBins; ++i) out[i] = factor * out[i];
}

// A fast tree fitted for penalty p alone (as computeDensity fits it) at one
// kernel level, pruned at p, against the straightforward tree pruned at p:
// the fitted orders, the decisions, costs and chosen coefficients, and the
// estimate.
void compareAtOwnPenalty(const Call &call, IntervalNode *slow, double p,
                         pwpoly::KernelLevel level) {
    const int n = static_cast<int>(call.data.size());
    const double *data = call.data.data();
    const size_t outSize = std::max(call.nBins, 0) + guardCount;
    IntervalNode *fast = new IntervalNode();
    const pwpoly::FitCoverage coverage = pwpoly::coverageForPenalty(p, n, call.maxPolyOrder);
    pwpoly::DensityEstGrowTree(fast, data, n, call.maxPolyOrder, call.nBins, {coverage, level, p});
    compareFittedTrees(call, fast, slow, false, false, "", false,
                       coverage == pwpoly::FitCoverage::OwnPenalty && p >= 0);
    pwpoly::DensityEstPruneTree(fast, data, n, p, 0);
    pwpoly::DensityEstPruneTree(slow, data, n, p, 0);
    comparePrunedTrees(call, fast, slow, p, "");
    std::vector<double> outFast(outSize), outSlow(outSize);
    estimateFromPrunedTree(fast, call, outFast, level);
    estimateFromPrunedTree(slow, call, outSlow, pwpoly::KernelLevel::Baseline);
    char stage[128];
    std::snprintf(stage, sizeof stage, "%s kernels: estimate from the tree fitted for penalty %a",
                  pwpoly::kernelLevelName(level), p);
    compareOutputs(call, outFast, outSlow, stage);
    pwpoly::freeTree(fast);
}

// At one kernel level, against the straightforward tree `slow` (fitted once
// for every level; each comparison prunes it again).
void compareTrees(const Call &call, IntervalNode *slow, pwpoly::KernelLevel level) {
    const int n = static_cast<int>(call.data.size());
    const double *data = call.data.data();
    const double defaultPenalty = pwpoly::defaultPenalty(n);
    const size_t outSize = std::max(call.nBins, 0) + guardCount;

    // The tree that serves every penalty >= 0 (a NaN penalty's), or, for a
    // negative call penalty, every penalty: checked at the breakpoints of
    // every node's cost hull and pruned at several penalties.
    const pwpoly::FitCoverage coverage =
        call.penalty < 0 ? pwpoly::coverageForPenalty(call.penalty, n, call.maxPolyOrder)
                         : pwpoly::FitCoverage::NonNegativePenalties;
    const bool negativeToo = coverage != pwpoly::FitCoverage::NonNegativePenalties;
    IntervalNode *fast = new IntervalNode();
    pwpoly::DensityEstGrowTree(fast, data, n, call.maxPolyOrder, call.nBins, {coverage, level});
    compareFittedTrees(call, fast, slow, false, true, "", negativeToo);

    std::vector<double> penalties = {call.penalty};
    penalties.insert(penalties.end(), call.extraPenalties.begin(), call.extraPenalties.end());
    penalties.insert(penalties.end(), {0.0, 1e-300, defaultPenalty, 1e6, inf, nan});
    std::vector<double> outFast(outSize), outSlow(outSize);
    for (double p : penalties) {
        // Only the penalties this coverage is for: a negative one needs a tree
        // fitted for negative penalties, and one whose costs can overflow needs every order.
        if (p < 0 && coverage != pwpoly::FitCoverage::EveryOrder &&
            (!negativeToo || pwpoly::coverageForPenalty(p, n, call.maxPolyOrder) != coverage))
            continue;
        pwpoly::DensityEstPruneTree(fast, data, n, p, 0);
        pwpoly::DensityEstPruneTree(slow, data, n, p, 0);
        // First the decisions: a chosen order without coefficients is reported, not read.
        comparePrunedTrees(call, fast, slow, p, "");
        estimateFromPrunedTree(fast, call, outFast, level);
        estimateFromPrunedTree(slow, call, outSlow, pwpoly::KernelLevel::Baseline);
        char stage[128];
        std::snprintf(stage, sizeof stage,
                      "%s kernels: estimate from the fitted trees at penalty %a",
                      pwpoly::kernelLevelName(level), p);
        compareOutputs(call, outFast, outSlow, stage);
    }
    pwpoly::freeTree(fast);

    // Trees fitted for one penalty each: the same penalties, and the root's
    // hull breakpoints with their neighbours, where a point query has the
    // least room.
    std::vector<double> own = penalties;
    const std::vector<double> probes = hullProbePenalties(slow, negativeToo);
    for (size_t i = 0; i < probes.size() && i < 48; ++i) own.push_back(probes[i]);
    for (double p : own) compareAtOwnPenalty(call, slow, p, level);

    // The debug dump's every-order fits.
    fast = new IntervalNode();
    pwpoly::DensityEstGrowTree(fast, data, n, call.maxPolyOrder, call.nBins,
                               {pwpoly::FitCoverage::EveryOrder, level});
    compareFittedTrees(call, fast, slow, true, false, "");
    pwpoly::freeTree(fast);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size) {
    const Call call = decodeCall(bytes, size);
    const int n = static_cast<int>(call.data.size());
    const size_t outSize = std::max(call.nBins, 0) + guardCount;

    std::vector<double> fast(outSize, guardValue), slow(outSize, guardValue);
    pwpoly::oracle::computeDensity(call.data.data(), n, slow.data(), call.nBins, call.penalty,
                                   call.maxPolyOrder);
    // The C entry, at the level it chooses, then every level by name.
    computeDensity(call.data.data(), n, fast.data(), call.nBins, call.penalty, call.maxPolyOrder);
    compareOutputs(call, fast, slow, "computeDensity");
    const std::vector<pwpoly::KernelLevel> levels = pwpoly::runnableKernelLevels();
    for (pwpoly::KernelLevel level : levels) {
        std::fill(fast.begin(), fast.end(), guardValue);
        pwpoly::computeDensityOrThrow(call.data.data(), n, fast.data(), call.nBins, call.penalty,
                                      call.maxPolyOrder, {level});
        const std::string stage =
            std::string("computeDensity, ") + pwpoly::kernelLevelName(level) + " kernels";
        compareOutputs(call, fast, slow, stage.c_str());
    }

    if (straightforwardSteps(n, call.maxPolyOrder) <= treeCheckBudget) {
        IntervalNode *slowTree = new IntervalNode();
        pwpoly::oracle::growAndFitTree(slowTree, call.data.data(), n, call.maxPolyOrder,
                                       call.nBins);
        for (pwpoly::KernelLevel level : levels) {
            Call atLevel = call;
            atLevel.kernels = pwpoly::kernelLevelName(level);
            compareTrees(atLevel, slowTree, level);
        }
        pwpoly::freeTree(slowTree);
    }
    return 0;
}
