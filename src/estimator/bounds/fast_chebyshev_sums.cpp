#include "bounds/fast_chebyshev_sums.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "bounds/bound_constants.h"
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
// butterflies). Entry half + j is omega_N^(j N / (2 half)): twiddles(N) takes
// its angle as piHigh * (reduced * 2 / N) with reduced an integer multiple of
// N / (2 half) past the same symmetries, and that product is the same double
// for every N (a power of two only moves the exponent), so each entry is the
// same for every length and the tables of length N serve any shorter one.
void stageTwiddles(const std::vector<double> &twiddleRe, const std::vector<double> &twiddleIm,
                   std::vector<double> &stageRe, std::vector<double> &stageIm) {
    const std::size_t N = 2 * twiddleRe.size();
    stageRe.assign(N, 0.0);
    stageIm.assign(N, 0.0);
    for (std::size_t half = 1; half < N; half <<= 1) {
        const std::size_t stride = N / (2 * half);
        for (std::size_t j = 0; j < half; ++j) {
            stageRe[half + j] = twiddleRe[j * stride];
            stageIm[half + j] = twiddleIm[j * stride];
        }
    }
}

// The stages by the level's kernels: the first two one at a time, the rest
// two at a time while two are left (the same butterflies in the same order
// within each block, so the same bits as one stage after another).
void transform(KernelLevel level, std::vector<double> &re, std::vector<double> &im,
               const std::vector<double> &stageRe, const std::vector<double> &stageIm) {
    const kernels::KernelTable &table = kernels::kernelsFor(level);
    const std::size_t N = re.size();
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
void combine(KernelLevel level, const double *re, std::size_t N, int K,
             const kernels::CombinationStep &step, double *coefficient, double *sums,
             double *termSize, double *errorSum) {
    kernels::kernelsFor(level).combineSumsTerms(re, N, K, step, coefficient, sums, termSize,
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
// takes from them.
struct GridOffsets {
    std::vector<double> offset;      // t_j
    std::vector<std::size_t> point;  // g_j bit-reversed: where its moments go
    // Ascending x give descending grid points: each point's observations
    // are then one run.
    bool pointsDescend = true;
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
    std::vector<double> &offset = offsets.offset;
    std::vector<std::size_t> &point = offsets.point;
    offset.resize(n);
    point.resize(n);
    std::vector<int> count(G + 1, 0);
    double weightSum = 0, angleError = 0, largestOffset = 0;
    bool pointsDescend = true;
    std::size_t previousPoint = G;
    for (int j = 0; j < n; ++j) {
        const double xj = x[j], wj = w[j];
        if (!(xj >= -1 && xj <= 1) || !std::isfinite(wj)) return false;
        const bool given = angles && angles->theta.size() == static_cast<std::size_t>(n);
        const double theta = given ? angles->theta[j] : std::acos(xj);
        const double thetaError = given ? angles->error[j] : acosDistanceBound(xj, theta);
        if (!(thetaError <= largestAngleError)) return false;

        // Nearest grid point; the offset t = G theta - pi g, computed.
        double g = std::nearbyint(theta * (gridScale / piHigh));
        g = std::min(std::max(g, 0.0), gridScale);
        const double gridAngle = piHigh * g;
        const double t = gridScale * theta - gridAngle;
        const double offsetError = u * (gridAngle + std::fabs(t)) + piLowBound * g;
        offset[j] = t;
        point[j] = static_cast<std::size_t>(g);
        pointsDescend = pointsDescend && point[j] <= previousPoint;
        previousPoint = point[j];
        ++count[point[j]];
        point[j] = reversed(point[j], grid.log2N);
        largestOffset = std::max(largestOffset, std::fabs(t));
        weightSum += std::fabs(wj);
        angleError += std::fabs(wj) * (thetaError + offsetError / gridScale);
    }
    if (!(weightSum <= largestWeightSum) || !(largestOffset <= largestGridOffset)) return false;
    offsets.pointsDescend = pointsDescend;
    offsets.weightSum = weightSum;
    offsets.angleError = angleError;
    offsets.largestOffset = largestOffset;
    offsets.mostAtOnePoint = n > 0 ? *std::max_element(count.begin(), count.end()) : 0;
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

// The transform's input's norms, for (c).
struct InputNorms {
    double sumRe = 0, maxRe = 0, sumIm = 0, maxIm = 0;
};

// (b) Moments p (real part) and p + 1 (imaginary part) in one transform's
// input, at the observations' bit-reversed grid points; power[j] = w_j t_j^p
// moves on to w_j t_j^(p + 2).
InputNorms scatterMoments(const GridOffsets &offsets, int n, std::vector<double> &power,
                          std::vector<double> &re, std::vector<double> &im) {
    const std::vector<double> &offset = offsets.offset;
    const std::vector<std::size_t> &point = offsets.point;
    std::fill(re.begin(), re.end(), 0.0);
    std::fill(im.begin(), im.end(), 0.0);
    InputNorms norms;
    double &sumRe = norms.sumRe, &maxRe = norms.maxRe, &sumIm = norms.sumIm, &maxIm = norms.maxIm;
    if (offsets.pointsDescend) {
        // One run per point: its moments summed in registers, in the same
        // order as below, and the norms taken from the runs.
        for (int j = 0; j < n;) {
            const std::size_t at = point[j];
            double runRe = 0, runIm = 0;
            for (; j < n && point[j] == at; ++j) {
                runRe += power[j];
                power[j] *= offset[j];
                runIm += power[j];
                power[j] *= offset[j];
            }
            re[at] = runRe;
            im[at] = runIm;
            sumRe += std::fabs(runRe);
            maxRe = std::max(maxRe, std::fabs(runRe));
            sumIm += std::fabs(runIm);
            maxIm = std::max(maxIm, std::fabs(runIm));
        }
    } else {
        for (int j = 0; j < n; ++j) {
            re[point[j]] += power[j];
            power[j] *= offset[j];
            im[point[j]] += power[j];
            power[j] *= offset[j];
        }
        for (std::size_t g = 0; g < re.size(); ++g) {
            sumRe += std::fabs(re[g]);
            maxRe = std::max(maxRe, std::fabs(re[g]));
            sumIm += std::fabs(im[g]);
            maxIm = std::max(maxIm, std::fabs(im[g]));
        }
    }
    return norms;
}

// (c) Each component of the transform is within ||Z~ - Z||_2 <=
// sqrt(N) ||v||_2 transformRelative, with ||v||_2 <= sqrt(||v||_1 ||v||_inf)
// (without squares that could underflow).
double transformErrorBound(const InputNorms &norms, double rootN, double transformRelative) {
    const double norm = std::sqrt(norms.sumRe) * std::sqrt(norms.maxRe) +
                        std::sqrt(norms.sumIm) * std::sqrt(norms.maxIm);
    return rootN * norm * transformRelative;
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
    const double transformRelative = transformRelativeError(grid.log2N);
    const double rootN = std::sqrt(static_cast<double>(N));
    const double momentRelative = momentRelativeError(terms, offsets.mostAtOnePoint);

    TransformTables ownTables;
    TransformTables &shared = tables ? *tables : ownTables;
    if (shared.stageRe.size() < N) {
        std::vector<double> twiddleRe, twiddleIm;
        twiddles(N, twiddleRe, twiddleIm);
        stageTwiddles(twiddleRe, twiddleIm, shared.stageRe, shared.stageIm);
    }
    const std::vector<double> &stageRe = shared.stageRe, &stageIm = shared.stageIm;

    result.sums.assign(K, 0.0);
    result.error.assign(K, 0.0);
    CombinationSums combination;
    combination.coefficient.assign(K, 1.0);
    combination.termSize.assign(K, 0.0);
    combination.errorSum.assign(K, 0.0);
    std::vector<double> power(w, w + n);  // w_j t_j^p, p = 0, 1, ...
    std::vector<double> re(N), im(N);
    double offsetPower = 1;  // t_max^p
    for (int p = 0; p < terms; p += 2) {
        // (b) Moments p and p + 1; (c) the transform and its error.
        const InputNorms norms = scatterMoments(offsets, n, power, re, im);
        const double transformError = transformErrorBound(norms, rootN, transformRelative);
        const double momentError[2] = {momentRelative * weightSum * offsetPower,
                                       momentRelative * weightSum * offsetPower * largestOffset};
        offsetPower *= largestOffset * largestOffset;

        transform(level, re, im, stageRe, stageIm);

        // Re Z(m) = C_p - S_(p+1), Re Z(-m) = C_p + S_(p+1), C the cosine sum
        // of moment p, S the sine sum of moment p + 1; Re(i^p Y_p) is C, -S,
        // -C, S for p = 0, 1, 2, 3 mod 4 (the signs exact).
        const double sign = p % 4 == 0 ? 1.0 : -1.0;
        const double partError[2] = {momentError[0] + transformError,
                                     momentError[1] + transformError};
        // (d) This transform's terms of the combination.
        const kernels::CombinationStep step{p, gridScale, sign, {partError[0], partError[1]}, u};
        combine(level, re.data(), N, K, step, combination.coefficient.data(), result.sums.data(),
                combination.termSize.data(), combination.errorSum.data());
    }

    // (e) The truncation, and every sum's bound.
    sumsErrors(offsets, gridScale, terms, K, combination, result.error);
    return result;
}

}  // namespace pwpoly
