#include "bounds/fast_chebyshev_sums.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "bounds/bound_constants.h"
#include "common/tuning.h"
#include "kernels/level_kernels.h"

// Step 16 of screening_bounds.md; the letters (a) to (e) are its sub-steps.
namespace pwpoly {

using namespace bounds;

namespace {

// pi = piHigh + piLow + (below 1e-32); piHigh is the double nearest pi.
constexpr double piHigh = 3.141592653589793116;
constexpr double piLow = 1.2246467991473532e-16;

// Taylor coefficients of z^9 down to z^1 (the constant 1 is added last):
// sin y = y q(y^2) with q's z^i coefficient (-1)^i / (2i + 1)!, cos y = q(y^2)
// with (-1)^i / (2i)!.
constexpr int seriesTerms = 9;
constexpr double sineCoefficients[seriesTerms] = {-1.0 / 121645100408832000.0,
                                                  1.0 / 355687428096000.0,
                                                  -1.0 / 1307674368000.0,
                                                  1.0 / 6227020800.0,
                                                  -1.0 / 39916800.0,
                                                  1.0 / 362880.0,
                                                  -1.0 / 5040.0,
                                                  1.0 / 120.0,
                                                  -1.0 / 6.0};
constexpr double cosineCoefficients[seriesTerms] = {-1.0 / 6402373705728000.0,
                                                    1.0 / 20922789888000.0,
                                                    -1.0 / 87178291200.0,
                                                    1.0 / 479001600.0,
                                                    -1.0 / 3628800.0,
                                                    1.0 / 40320.0,
                                                    -1.0 / 720.0,
                                                    1.0 / 24.0,
                                                    -1.0 / 2.0};

double horner(const double *coefficients, double z, double last) {
    double q = coefficients[0];
    for (int i = 1; i < seriesTerms; ++i) q = q * z + coefficients[i];
    return q * z + last;
}

// In-place transform y_k = sum_g v_g omega^(k g), omega = exp(2 pi i / N), by
// the iterative radix-2 Cooley-Tukey form that (c) bounds. The input comes
// in bit-reversed order (v_g at index reversed(g)), so that the moments are
// scattered there directly and no permutation pass runs.
// The low `bits` bits of g (1 <= bits <= 63) reversed: all 64 swapped in
// halves, quarters and so on down to single bits, then shifted down.
std::size_t reversed(std::size_t g, int bits) {
    std::uint64_t r = g;
    r = ((r >> 1) & 0x5555555555555555ULL) | ((r & 0x5555555555555555ULL) << 1);
    r = ((r >> 2) & 0x3333333333333333ULL) | ((r & 0x3333333333333333ULL) << 2);
    r = ((r >> 4) & 0x0F0F0F0F0F0F0F0FULL) | ((r & 0x0F0F0F0F0F0F0F0FULL) << 4);
    r = ((r >> 8) & 0x00FF00FF00FF00FFULL) | ((r & 0x00FF00FF00FF00FFULL) << 8);
    r = ((r >> 16) & 0x0000FFFF0000FFFFULL) | ((r & 0x0000FFFF0000FFFFULL) << 16);
    r = (r >> 32) | (r << 32);
    return static_cast<std::size_t>(r >> (64 - bits));
}

// Every stage's twiddles side by side, the stage of blocks of 2 half points
// at offset half (strided loads from the whole table cost more than the
// butterflies), for the stages of a transform of G points, from twiddle[k] =
// omega_(2G)^k, k < G. Entry half + j is omega^(j G / half): twiddles(2G)
// takes its angle as piHigh * (reduced * 2 / (2G)) with reduced an integer
// multiple of G / half past the same symmetries, and that product is the
// same double for every G (a power of two only moves the exponent), so each
// entry is the same for every length and the tables of length G serve any
// shorter one.
void stageTwiddles(const std::vector<double> &twiddleRe, const std::vector<double> &twiddleIm,
                   std::vector<double> &stageRe, std::vector<double> &stageIm) {
    const std::size_t G = twiddleRe.size();
    stageRe.assign(G, 0.0);
    stageIm.assign(G, 0.0);
    for (std::size_t half = 1; half < G; half <<= 1) {
        const std::size_t stride = G / half;
        for (std::size_t j = 0; j < half; ++j) {
            stageRe[half + j] = twiddleRe[j * stride];
            stageIm[half + j] = twiddleIm[j * stride];
        }
    }
}

// The stages by the level's kernels: the first two one at a time, the rest
// two at a time while two are left (the same butterflies in the same order
// within each block, so the same bits as one stage after another).
void transform(KernelLevel level, std::vector<double> &re, std::vector<double> &im, std::size_t N,
               const std::vector<double> &stageRe, const std::vector<double> &stageIm) {
    const kernels::KernelTable &table = kernels::kernelsFor(level);
    std::size_t half = 1;
    for (; half < N && half < 4; half <<= 1)
        table.transformStage(re.data(), im.data(), N, half, &stageRe[half], &stageIm[half]);
    for (; 2 * half < N; half <<= 2)
        table.transformStagePair(re.data(), im.data(), N, half, &stageRe[half], &stageIm[half],
                                 &stageRe[2 * half], &stageIm[2 * half]);
    if (half < N)
        table.transformStage(re.data(), im.data(), N, half, &stageRe[half], &stageIm[half]);
}

// (d) One transform's terms of the combination, at the level's kernel.
void combine(KernelLevel level, const double *even, const double *odd, std::size_t N, int K,
             const kernels::CombinationStep &step, double *coefficient, double *sums,
             double *termSize, double *errorSum) {
    kernels::kernelsFor(level).combineSumsTerms(even, odd, N, K, step, coefficient, sums, termSize,
                                                errorSum);
}

// omega^k for k < N / 2 from angles in [0, pi / 4] by exact symmetries.
void twiddles(std::size_t N, std::vector<double> &re, std::vector<double> &im) {
    re.assign(N / 2, 0.0);
    im.assign(N / 2, 0.0);
    const double perIndex = 2.0 / static_cast<double>(N);  // exact: N is a power of two
    const std::size_t eighth = N / 8, quarter = N / 4;
    for (std::size_t k = 0; k < N / 2; ++k) {
        std::size_t reduced;
        if (k <= eighth)
            reduced = k;
        else if (k <= quarter)
            reduced = quarter - k;
        else if (k <= quarter + eighth)
            reduced = k - quarter;
        else
            reduced = N / 2 - k;
        const double angle = piHigh * (static_cast<double>(reduced) * perIndex);
        const double c = boundedCosine(angle), s = boundedSine(angle);
        if (k <= eighth) {
            re[k] = c;
            im[k] = s;
        } else if (k <= quarter) {
            re[k] = s;
            im[k] = c;
        } else if (k <= quarter + eighth) {
            re[k] = -s;
            im[k] = c;
        } else {
            re[k] = -c;
            im[k] = s;
        }
    }
}

}  // namespace

double boundedSine(double y) { return y * horner(sineCoefficients, y * y, 1.0); }

double boundedCosine(double y) { return horner(cosineCoefficients, y * y, 1.0); }

double acosDistanceBound(double x, double theta) {
    const double inf = HUGE_VAL;
    if (!(x >= -1 && x <= 1) || !(theta >= 0 && theta <= 4)) return inf;
    double half, known, thetaError = 0;
    if (x >= 0) {
        // sin(acos(x) / 2) = sqrt((1 - x) / 2).
        half = 0.5 * theta;
        known = std::sqrt(0.5 * (1 - x));
    } else {
        // sin((pi - acos(x)) / 2) = sqrt((1 + x) / 2); 2 half is within
        // thetaError of pi - theta.
        const double difference = piHigh - theta;
        half = 0.5 * (difference + piLow);
        known = std::sqrt(0.5 * (1 + x));
        thetaError = u * (std::fabs(difference) + 2 * std::fabs(half)) + 1e-32;
    }
    // A theta past piHigh makes half slightly negative; sine is odd.
    if (!(std::fabs(half) <= largestHalfAngle)) return inf;
    const double s = boundedSine(half);
    const double sineError =
        std::fabs(s - known) * (1 + u) + boundedSineRounding * u * std::fabs(half) + 2 * u * known;
    return (thetaError + 2 * halfAngleSlope * sineError) * (1 + boundArithmetic);
}

ObservationAngles observationAngles(const double *x, int n) {
    ObservationAngles angles;
    if (n < 0) return angles;
    angles.theta.resize(n);
    angles.error.resize(n);
    for (int j = 0; j < n; ++j) {
        if (!(x[j] >= -1 && x[j] <= 1)) return ObservationAngles{};
        angles.theta[j] = std::acos(x[j]);
        angles.error[j] = acosDistanceBound(x[j], angles.theta[j]);
    }
    return angles;
}

namespace {

// Grid of G + 1 angles pi g / G, G >= K, transforms of length N = 2G. A
// coarser grid than 2K halves every transform; the few more Taylor terms
// it needs cost less (see taylorTerms).
struct SumsGrid {
    std::size_t G, N;
    double gridScale;  // G
    int log2N;
};

SumsGrid sumsGrid(int K) {
    SumsGrid grid;
    grid.G = 4;
    while (grid.G < static_cast<std::size_t>(K)) grid.G <<= 1;
    grid.N = 2 * grid.G;
    grid.gridScale = static_cast<double>(grid.G);
    grid.log2N = 0;
    while ((std::size_t(1) << grid.log2N) < grid.N) ++grid.log2N;
    return grid;
}

// (a)'s grid points and offsets of the observations, with what the bound
// takes from them. The observations are taken in the order of their places
// in the transform's input (a stable counting sort), so that every pass of
// the moments writes that input in order, each place's observations one
// run, where the places of sorted observations, bit-reversed, are scattered
// over it (at n = 1e6 a cache miss per store, five passes a call).
struct GridOffsets {
    std::vector<double> offset;  // t_j
    std::vector<double> weight;  // w_j
    // g_j bit-reversed (G stays G): where its moments go in the transform's input.
    std::vector<std::uint32_t> point;
    double weightSum = 0;      // W = sum |w_j|
    double angleError = 0;     // sum_j |w_j| alpha_j
    double largestOffset = 0;  // t_max
    int mostAtOnePoint = 0;    // n_max
};

// (a) Angles with a bound on their distance from acos(x_j) that checks
// the library's acos instead of trusting it, then grid points and offsets.
// False where the sums are not available (an input outside the bounds'
// assumptions or a failed check).
bool gridOffsets(const double *x, const double *w, int n, const ObservationAngles *angles,
                 const SumsGrid &grid, GridOffsets &offsets) {
    const std::size_t G = grid.G;
    const double gridScale = grid.gridScale;
    const bool given = angles && angles->theta.size() == static_cast<std::size_t>(n);
    const auto angleOf = [&](int j) { return given ? angles->theta[j] : std::acos(x[j]); };
    // Nearest grid point of an angle.
    const auto gridPoint = [&](double theta) {
        const double g = std::nearbyint(theta * (gridScale / piHigh));
        return std::min(std::max(g, 0.0), gridScale);
    };
    // First the places alone, checked and counted; then each observation's
    // offset, made again from its angle, straight to where its place puts it
    // (a node's arrays at n = 1e6 are 8 MB each: no second copy).
    std::vector<std::uint32_t> place(n);
    std::vector<int> start(G + 2, 0);  // observations per place, then where each place starts
    bool ascending = true, descending = true;
    int runs = 0;
    double previous = 0;
    for (int j = 0; j < n; ++j) {
        if (!(x[j] >= -1 && x[j] <= 1) || !std::isfinite(w[j])) return false;
        const double g = gridPoint(angleOf(j));
        const std::size_t at = static_cast<std::size_t>(g);
        place[j] = static_cast<std::uint32_t>(at == G ? G : reversed(at, grid.log2N - 1));
        ++start[place[j] + 1];
        if (j == 0 || place[j] != place[j - 1]) ++runs;
        if (j > 0) {
            ascending = ascending && g >= previous;
            descending = descending && g <= previous;
        }
        previous = g;
    }
    offsets.mostAtOnePoint = n > 0 ? *std::max_element(start.begin(), start.end()) : 0;
    // Sorted observations at few places (tied values) are already one run per
    // place, and their places stay in the cache: they keep their order.
    const bool keepOrder = (ascending || descending) && runs <= tuning::unsortedPlacesUpTo;
    if (!keepOrder)
        for (std::size_t p = 1; p < start.size(); ++p) start[p] += start[p - 1];
    offsets.offset.resize(n);
    offsets.weight.resize(n);
    offsets.point.resize(n);
    double weightSum = 0, angleError = 0, largestOffset = 0;
    for (int j = 0; j < n; ++j) {
        const double xj = x[j], wj = w[j];
        const double theta = angleOf(j);
        const double thetaError = given ? angles->error[j] : acosDistanceBound(xj, theta);
        if (!(thetaError <= largestAngleError)) return false;
        // The offset t = G theta - pi g, computed.
        const double g = gridPoint(theta);
        const double gridAngle = piHigh * g;
        const double t = gridScale * theta - gridAngle;
        const double offsetError = u * (gridAngle + std::fabs(t)) + piLowBound * g;
        const int to = keepOrder ? j : start[place[j]]++;
        offsets.offset[to] = t;
        offsets.weight[to] = wj;
        offsets.point[to] = place[j];
        largestOffset = std::max(largestOffset, std::fabs(t));
        weightSum += std::fabs(wj);
        angleError += std::fabs(wj) * (thetaError + offsetError / gridScale);
    }
    if (!(weightSum <= largestWeightSum) || !(largestOffset <= largestGridOffset)) return false;
    offsets.weightSum = weightSum;
    offsets.angleError = angleError;
    offsets.largestOffset = largestOffset;
    return true;
}

// (e) As few Taylor terms (an even number) as bring the truncation
// W (m t_max / G)^P / P! for every order m < K below a small share of the
// angles' term m sum |w_j| alpha_j at the top order, which dominates the
// bound there anyway (and never below fastSumsTruncation W).
int taylorTerms(const GridOffsets &offsets, double gridScale, int K, int n, SumsAccuracy accuracy) {
    const double weightSum = offsets.weightSum, largestOffset = offsets.largestOffset;
    const double largestPhase = (K - 1) / gridScale * largestOffset;
    const double fineAim = weightSum > 0
                               ? std::max(fastSumsTruncation, fastSumsTruncationShare * (K - 1) *
                                                                  (offsets.angleError / weightSum))
                               : fastSumsTruncation;
    // The concavity bound tolerates errors of about 1 / n of sum |w| in each sum.
    const double coarseAim = std::min(coarseSumsTruncation, 1.0 / std::max(n, 1));
    const double truncationAim =
        accuracy == SumsAccuracy::Coarse ? std::max(fineAim, coarseAim) : fineAim;
    int terms = 2;
    for (double size = largestPhase * largestPhase / 2;
         size > truncationAim && terms < mostFastSumsTerms; terms += 2)
        size *= largestPhase * largestPhase / ((terms + 1) * (terms + 2));
    return terms;
}

// (c) The transform's relative error in the 2-norm (Higham, Thm 24.2).
double transformRelativeError(int log2N) {
    const double mu = twiddleError * u;
    const double gamma4 = 4 * u / (1 - 4 * u);
    const double eta = mu + gamma4 * (std::sqrt(2.0) + mu);
    return log2N * eta / (1 - log2N * eta);
}

// (b) Moments: gamma_(p + most at one point) of sum |w| t_max^p.
double momentRelativeError(int terms, int mostAtOnePoint) {
    return (terms + mostAtOnePoint) * u / (1 - (terms + mostAtOnePoint) * u);
}

// The moments' norms, for (c).
struct InputNorms {
    double sumRe = 0, maxRe = 0, sumIm = 0, maxIm = 0;
};

// (b) Moments p (re) and p + 1 (im) at the observations' grid points g,
// g < G bit-reversed and G at G (zero where no observation falls); power[j]
// = w_j t_j^p moves on to w_j t_j^(p + 2), the observations in the order of
// their places (each place's in the input's order, one run).
void scatterMoments(const GridOffsets &offsets, int n, std::vector<double> &power, double *re,
                    double *im, std::size_t points) {
    const std::vector<double> &offset = offsets.offset;
    const std::vector<std::uint32_t> &point = offsets.point;
    std::fill(re, re + points, 0.0);
    std::fill(im, im + points, 0.0);
    // A run's sums in registers, stored after each term (a store that reads
    // nothing, in order).
    double runRe = 0, runIm = 0;
    std::size_t last = points;
    for (int j = 0; j < n; ++j) {
        const std::size_t at = point[j];
        const bool same = at == last;
        last = at;
        runRe = (same ? runRe : 0.0) + power[j];
        power[j] *= offset[j];
        runIm = (same ? runIm : 0.0) + power[j];
        power[j] *= offset[j];
        re[at] = runRe;
        im[at] = runIm;
    }
}

// (c) The transform of length N = 2G of the moments v = re + i im (zero
// above G) is needed only in its real part, y(m) = Re Z(m). That is the
// transform of the Hermitian sequence z (z_0 = Re v_0, z_G = Re v_G, z_g =
// v_g / 2 and z_(N-g) = conj(v_g) / 2 for 0 < g < G), which is real, and so
// one complex transform of length G: of u_g = e_g + i o_g with e_g = z_g +
// z_(g+G) and o_g = (z_g - z_(g+G)) omega^g, whose outputs are y(2k) + i
// y(2k + 1). u replaces v in place, in the same bit-reversed order, where
// g and G - g sit at a and a XOR (b - 1), b the highest bit of a: mirrored
// within each block [b, 2b), so both are made at once from both ends of
// the block. twiddle[a] is omega^g. Returns the moments' norms.
InputNorms packHalfLength(double *re, double *im, std::size_t G, const double *twiddleRe,
                          const double *twiddleIm) {
    InputNorms norms;
    auto count = [&norms](double r, double i) {
        norms.sumRe += std::fabs(r);
        norms.maxRe = std::max(norms.maxRe, std::fabs(r));
        norms.sumIm += std::fabs(i);
        norms.maxIm = std::max(norms.maxIm, std::fabs(i));
    };
    const double first = re[0], last = re[G];
    count(first, im[0]);
    count(last, im[G]);
    re[0] = first + last;
    im[0] = first - last;
    for (std::size_t block = 1; block < G; block <<= 1) {
        for (std::size_t a = block, b = 2 * block - 1; a <= b; ++a, --b) {
            const double ar = re[a], ai = im[a], br = re[b], bi = im[b];
            count(ar, ai);
            const double er = (ar + br) * 0.5, ei = (ai - bi) * 0.5;
            const double dr = (ar - br) * 0.5, di = (ai + bi) * 0.5;
            const double wr = twiddleRe[a], wi = twiddleIm[a];
            const double orr = dr * wr - di * wi, oi = dr * wi + di * wr;
            re[a] = er - oi;
            im[a] = ei + orr;
            if (b != a) {
                // The partner's e and d: er, -ei, -dr, di (signs exact).
                count(br, bi);
                const double hr = twiddleRe[b], hi = twiddleIm[b];
                const double hor = -dr * hr - di * hi, hoi = -dr * hi + di * hr;
                re[b] = er - hoi;
                im[b] = -ei + hor;
            }
        }
    }
    return norms;
}

// The packing's twiddles omega_(2G)^g in bit-reversed order: entry a is
// twiddle[reversed(a)], from twiddle[k] = omega_(2G)^k, k < G. Its first G'
// entries are those of any shorter transform of G' points (reversing the
// bits of a smaller a gives the shorter reversal times G / G', and the
// twiddles' entries are the same for every length), so one table serves
// every length.
void packingTwiddles(const std::vector<double> &twiddleRe, const std::vector<double> &twiddleIm,
                     std::vector<double> &packRe, std::vector<double> &packIm) {
    const std::size_t G = twiddleRe.size();
    int bits = 0;
    while ((std::size_t(1) << bits) < G) ++bits;
    packRe.assign(G, 0.0);
    packIm.assign(G, 0.0);
    for (std::size_t a = 0; a < G; ++a) {
        const std::size_t g = a == 0 ? 0 : reversed(a, bits);
        packRe[a] = twiddleRe[g];
        packIm[a] = twiddleIm[g];
    }
}

// (c) Each y(m) is within sqrt(G) ||v||_2 (2 beta + (sqrt 2 + 2 beta) rho)
// of the exact one, rho = L' eta / (1 - L' eta) the length-G transform's
// relative error, beta the packing's, and ||v||_2 <= sqrt(||vr||_1
// ||vr||_inf) + sqrt(||vi||_1 ||vi||_inf) (no squares that could underflow).
double transformErrorBound(const InputNorms &norms, std::size_t G, int log2G) {
    const double norm = std::sqrt(norms.sumRe) * std::sqrt(norms.maxRe) +
                        std::sqrt(norms.sumIm) * std::sqrt(norms.maxIm);
    const double rho = transformRelativeError(log2G);
    const double beta = (twiddleError + packingError) * u;
    return std::sqrt(static_cast<double>(G)) * norm *
           (2 * beta + (std::sqrt(2.0) + 2 * beta) * rho);
}

// (d)'s running state over the transforms: coefficient[m] =
// (m / G)^p / p! of the last term, the terms' magnitudes and the sum of
// their parts' errors.
struct CombinationSums {
    std::vector<double> coefficient, termSize, errorSum;
};

// (e) Truncation after the term in t^(P - 1): (m t_max / G)^P / P! sum |w|,
// with coefficient[m] = (m / G)^(P - 1) / (P - 1)!; then E_m, the sum of (a)
// to (e) with its margin and the underflow floor.
void sumsErrors(const GridOffsets &offsets, double gridScale, int terms, int K,
                const CombinationSums &combination, std::vector<double> &error) {
    const double weightSum = offsets.weightSum;
    double truncationPower = 1;
    for (int i = 0; i < terms; ++i) truncationPower *= offsets.largestOffset;
    for (int m = 0; m < K; ++m) {
        const double truncation =
            combination.coefficient[m] * (m / gridScale) / terms * truncationPower * weightSum;
        const double combined = (3 * terms + 1) * u * combination.termSize[m];
        error[m] = fastSumsMargin *
                       (m * offsets.angleError + combination.errorSum[m] + combined + truncation) +
                   underflowFloor;
    }
}

}  // namespace

ChebyshevSums chebyshevSumsAllOrders(KernelLevel level, const double *x, const double *w, int n,
                                     int K, const ObservationAngles *angles, SumsAccuracy accuracy,
                                     TransformTables *tables) {
    ChebyshevSums result;
    if (K < 1 || K > maxFastSumOrders || n < 0) return result;

    const SumsGrid grid = sumsGrid(K);
    const std::size_t N = grid.N;
    const double gridScale = grid.gridScale;
    // (a) The observations' grid points and offsets.
    GridOffsets offsets;
    if (!gridOffsets(x, w, n, angles, grid, offsets)) return result;
    const double weightSum = offsets.weightSum, largestOffset = offsets.largestOffset;

    // (e) The Taylor terms; (c) the transform's and (b) the moments' relative errors.
    const int terms = taylorTerms(offsets, gridScale, K, n, accuracy);
    const std::size_t G = grid.G;
    const int log2G = grid.log2N - 1;
    const double momentRelative = momentRelativeError(terms, offsets.mostAtOnePoint);

    TransformTables ownTables;
    TransformTables &shared = tables ? *tables : ownTables;
    if (shared.stageRe.size() < G) {
        std::vector<double> twiddleRe, twiddleIm;
        twiddles(N, twiddleRe, twiddleIm);
        stageTwiddles(twiddleRe, twiddleIm, shared.stageRe, shared.stageIm);
        packingTwiddles(twiddleRe, twiddleIm, shared.packRe, shared.packIm);
    }
    const std::vector<double> &stageRe = shared.stageRe, &stageIm = shared.stageIm;
    // The work space: the moments, packed and transformed in place (G + 1 each).
    std::vector<double> ownRe, ownIm;
    const bool kept = G <= tuning::keptTransformWork;
    std::vector<double> &re = kept ? shared.transformRe : ownRe;
    std::vector<double> &im = kept ? shared.transformIm : ownIm;
    if (re.size() < G + 1) re.resize(G + 1), im.resize(G + 1);

    result.sums.assign(K, 0.0);
    result.error.assign(K, 0.0);
    CombinationSums combination;
    combination.coefficient.assign(K, 1.0);
    combination.termSize.assign(K, 0.0);
    combination.errorSum.assign(K, 0.0);
    std::vector<double> &power = offsets.weight;  // w_j t_j^p, p = 0, 1, ...
    double offsetPower = 1;                       // t_max^p
    for (int p = 0; p < terms; p += 2) {
        // (b) Moments p and p + 1; (c) the transform and its error.
        scatterMoments(offsets, n, power, re.data(), im.data(), G + 1);
        const InputNorms norms =
            packHalfLength(re.data(), im.data(), G, shared.packRe.data(), shared.packIm.data());
        const double transformError = transformErrorBound(norms, G, log2G);
        const double momentError[2] = {momentRelative * weightSum * offsetPower,
                                       momentRelative * weightSum * offsetPower * largestOffset};
        offsetPower *= largestOffset * largestOffset;

        transform(level, re, im, G, stageRe, stageIm);

        // y(m) = C_p - S_(p+1), y(N - m) = C_p + S_(p+1), C the cosine sum
        // of moment p, S the sine sum of moment p + 1; Re(i^p Y_p) is C, -S,
        // -C, S for p = 0, 1, 2, 3 mod 4 (the signs exact).
        const double sign = p % 4 == 0 ? 1.0 : -1.0;
        const double partError[2] = {momentError[0] + transformError,
                                     momentError[1] + transformError};
        // (d) This transform's terms of the combination.
        const kernels::CombinationStep step{p, gridScale, sign, {partError[0], partError[1]}, u};
        combine(level, re.data(), im.data(), N, K, step, combination.coefficient.data(),
                result.sums.data(), combination.termSize.data(), combination.errorSum.data());
    }

    // (e) The truncation, and every sum's bound.
    sumsErrors(offsets, gridScale, terms, K, combination, result.error);
    return result;
}

}  // namespace pwpoly
