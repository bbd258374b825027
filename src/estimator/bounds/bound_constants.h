// Every constant of the fast path's error bounds, named once. "Step N" is the
// numbered step of the derivation in screening_bounds.md, beside this file.
// Each constant is at least what its step derives; where a step derives only
// the first-order term, secondOrderMargin (or a larger factor) covers the rest.
#ifndef PWPOLY_ESTIMATOR_BOUND_CONSTANTS_H
#define PWPOLY_ESTIMATOR_BOUND_CONSTANTS_H

namespace pwpoly::bounds {

// Step 0. The unit roundoff of binary64, 2^-53 = 1.1102e-16, rounded up: the
// one u of every bound in the estimator.
constexpr double u = 1.12e-16;
// Step 0. Factor on a first-order bound for the terms of order u^2 it leaves out.
constexpr double secondOrderMargin = 1.2;
// Step 0. Relative rounding of the arithmetic that computes a bound itself:
// a whole bound, and one step (a multiply and an add) of a running bound.
constexpr double boundArithmetic = 1e-15;
constexpr double stepRounding = 2;

// Step 1. A Chebyshev value from the forward recurrence at |x| <= 1 is within
// recurrenceGrowth * u * m^2 of T_m(x) (the step derives 1.5).
constexpr double recurrenceGrowth = 8;
// Step 2. Two sums of the same n terms in different orders: within
// summationFactor * n * u times the sum of the terms' magnitudes of each other
// (the step derives 2 / (1 - n u) <= 2.1 for n u < 0.02).
constexpr double summationFactor = 2.1;
// Step 3. A loose sum scaled by (2 / pi) / n: the scaling's rounding, times |a_m|.
constexpr double scalingRounding = 2.1;

// Step 4. Clenshaw's recurrence: error <= margin * u * (clenshawGrowth * G + clenshawSize * S)
// (the step derives 6 and 1).
constexpr double clenshawGrowth = 6;
constexpr double clenshawSize = 6;
// Step 5. Incremental (screening) series: error <= margin * u * (incrementalGrowth * G
// + (k + incrementalSizeOffset) * S) (the step derives 3 and 1).
constexpr double incrementalGrowth = 5;
constexpr double incrementalSizeOffset = 2;
// Step 5. Screening and exact Clenshaw together (the step derives 9 and 2).
constexpr double seriesGrowth = 11;
constexpr double seriesSizeOffset = 3;
// Step 5. The analysis needs k^2 u small: orders with 4 u k^2 above this are not bounded.
constexpr double maxOrderSquaredU = 0.01;

// Step 6. 1 / sqrt(1 - x^2) on the grid without x = -1 (|x| <= 0.999): 22.37.
constexpr double gridWeight = 22.4;
// Step 6. Observations with weight above weightCutBase + weightCutPerRoot * sqrt(n)
// are bounded as if at an end of the node.
constexpr double weightCutBase = 64;
constexpr double weightCutPerRoot = 8;
// Step 6. Relative rounding of a weight (1 - x^2 rounds relatively large near the cut).
constexpr double weightRounding = 1e-6;

// Step 7. Rounding of the correction factor 1 / (1 - (v + v)), in units of u.
constexpr double correctionRounding = 3;
// Step 8. Half-integral: within halfIntegralRounding * u * (k + halfIntegralTerms) times
// the sum of its terms' magnitudes (the step derives 2 + k / 2).
constexpr double halfIntegralRounding = 2;
constexpr double halfIntegralTerms = 8;
// Step 9. Rounding of the normalisation factors, in units of u.
constexpr double normalisationRounding = 4;

// Step 10. Each fitted value within rho |v| + delta: rounding of the factors in
// rho and delta, in units of u; the smallest delta; the largest rho used.
constexpr double valueRelativeRounding = 8;
constexpr double valueDeltaRounding = 16;
constexpr double deltaFloor = 1e-300;
constexpr double rhoLimit = 0.25;

// Step 11. Scaling of the screened values by one power of two: the largest
// value's margin, the floor after scaling, the floor's largest share of the
// largest value, and the smallest floor unscaled (it must stay above realmin).
constexpr double topMargin = 1.001;
constexpr int scaledFloorExponent = -60;
constexpr double floorToTop = 0.125;
constexpr double smallestUnscaledFloor = 1e-290;

// Step 12. Likelihood bounds: the exact sum's rounding likelihoodSumRounding * u
// * (n + likelihoodSumTerms) * n * (largest |log v|); that largest term where a
// value may be clamped (-log(realmin) = 690.8, rounded up); the screening's
// product rounding, in units of u per observation; the few logarithms of the
// products, relative; how far above its floor a minimum must be to count as
// unclamped; the smallest factor 1 - rho - 2 delta / min v the upper bound uses.
constexpr double likelihoodSumRounding = 2.5;
constexpr double likelihoodSumTerms = 4;
constexpr double clampedTermSize = 710;
constexpr double productRounding = 4;
constexpr double productLogRounding = 1e-12;
constexpr double clampMargin = 1e-9;
constexpr double upperFactorLimit = 0.5;

// Step 13. Candidates over a range of penalties (the lower hull): slack on the
// slopes and intercepts of the cost lines, in units of u.
constexpr double hullSlack = 4;

// Step 15. The floor's threshold c_j = log(q_j / realmin) - 1 taken this much
// lower, relative to the sizes of its terms (the rounding of two logarithms);
// the smallest reference value, relative to n / (R - L) (lower reference
// values make the floor's share grow faster than they tighten the line).
constexpr double floorThresholdSlack = 1e-12;
constexpr double referenceFloor = 0.2;
// Step 17. Blocks: blocksPerRoot sqrt(n) of them for blockBoundOrders
// orders, in proportion to the orders, within [fewestBlocks, mostBlocks];
// the majorant's tangent point at least V / tangentShare and tangentFloor;
// the library logarithm's absolute error per term, beyond its relative
// productLogRounding. (Where the bound runs: common/tuning.h.)
constexpr double blocksPerRoot = 0.75;
constexpr double blockBoundOrders = 40;
constexpr int fewestBlocks = 16;
constexpr int mostBlocks = 4096;
constexpr double tangentShare = 600;
constexpr double tangentFloor = 1e-40;
constexpr double logAbsoluteError = 1e-15;

// Step 16. All orders' sums at once. The own sine and cosine on [0, 0.8]:
// within boundedSineRounding * u * y and boundedCosineRounding * u (the step
// derives 22.2 and 25.7). The acos check's largest half angle and the slope
// bound 1 / cos(0.8) = 1.4353 there. |pi - fl(pi)| = 1.2246e-16, rounded up.
constexpr double boundedSineRounding = 24;
constexpr double boundedCosineRounding = 28;
constexpr double largestHalfAngle = 0.8;
constexpr double halfAngleSlope = 1.44;
constexpr double piLowBound = 1.23e-16;
// Step 16. Twiddle factors' error in units of u (the step derives 35.2 from
// the two constants above); the truncation that the number of Taylor terms
// aims at (relative to sum |w|, and as a share of the angles' term; and for
// the coarse sums), and the cap on the terms; the factor on the first-order bound; the absolute
// floor for underflow; the largest sum |w| and grid offset |t| the bound accepts.
constexpr double twiddleError = 40;
// Step 16 (c). The half-length transform's packing: beyond the twiddle's own
// error, in units of u (the step derives 5.9).
constexpr double packingError = 6;
constexpr double fastSumsTruncation = 1e-17;
constexpr double fastSumsTruncationShare = 0.1;
constexpr double coarseSumsTruncation = 1e-3;
constexpr int mostFastSumsTerms = 40;
constexpr double fastSumsMargin = 2;
constexpr double underflowFloor = 1e-290;
constexpr double largestWeightSum = 1e280;
constexpr double largestGridOffset = 1.6;
// Step 16. The largest acos error accepted (a larger one means a broken acos).
constexpr double largestAngleError = 1e-6;

}  // namespace pwpoly::bounds

#endif
