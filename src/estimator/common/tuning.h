// Thresholds that choose a node's route through the fast path: which orders
// are screened, bounded or summed first, and which bound runs. Each changes
// speed only, never a bit: every route ends in the exact fits of the orders
// that can win, and every bound it takes holds for any threshold (the bounds'
// own constants, which do need their proofs, are in bounds/bound_constants.h).
// Retune one against scripts/run-benchmarks.sh, which times the
// straightforward form in the same run; the comparison tests and the fuzz
// replay show that the bits stay.
#ifndef PWPOLY_ESTIMATOR_TUNING_H
#define PWPOLY_ESTIMATOR_TUNING_H

#include <cstddef>

namespace pwpoly::tuning {

// Orders summed exactly before the screening, and orders given upper bounds
// in the first screening; candidates above them are rare. (Ten exact orders,
// a half group, cost a fifth less than eighteen; a candidate above them has
// its sums made again, which costs less overall even where the best orders
// are high, as in a degree-30 density.)
constexpr int exactOrdersFirst = 10;
constexpr int upperBoundsFirst = 256;

// The concavity bound (step 15 of bounds/screening_bounds.md): in nodes of
// more than exclusionAbove orders, the orders screened and fitted before the
// reference is chosen (with fewer orders, the bound's own sums and sorts cost
// more than the screening it saves).
constexpr int ordersBeforeExclusion = 16;
constexpr int exclusionAbove = 64;
// Where the cheapest of those orders is in the window's top quarter, the
// window doubles, up to this many orders: a reference near the best order
// lets the bound settle the orders between them. (The claw-like sample's
// root is best at order 91.)
constexpr int widestFirstWindow = 4096;
// Where the bound against the window's cheapest order leaves orders up to
// more than this many above the window and more than this many times the
// window, the window doubles too (up to the same width), and a cheaper order
// found there is the reference of a second bound, while each such bound
// settles at least 1 / widenWhileSettlingShare of the orders left. (The
// claw at n = 1e6: the root's orders left fell 127 837, 112 091, 52 596,
// 8 579, 1 848 with references 11, 30, 59, 128, 229. Heavily tied data,
// whose best orders are genuinely high, settle under 1 % more a step: one
// step, and no widening beyond 1 / 32 of the orders left, costs them
// little.)
constexpr int widenWhenLeftAbove = 1024;
// The all-orders sums take a node's observations in the order of their
// places in the transform's input (bit-reversed grid points), except sorted
// observations at no more than this many places (tied values), whose places
// stay in the cache anyway: the sort cost rounded normal values 5 %.
constexpr int unsortedPlacesUpTo = 4096;
// The all-orders transforms' work space is kept from call to call up to
// this many points (2 x 256 KB): below it a tree's many calls would spend
// time in the allocator; above, the work dwarfs the allocation, and at the
// root of 1e6 observations the kept 17 MB sat beside the peak's arrays.
constexpr std::size_t keptTransformWork = std::size_t(1) << 15;
constexpr int widenWhenLeftTimes = 32;
constexpr int widenWhileSettlingShare = 16;
// Nodes of at most this many observations (and at most exclusionAbove orders)
// go to the concavity bound with order 1 as the reference, before any
// screening. So do larger ones whose parent's cheapest fit was order 1: they
// are most often best at order 1 too, and then that bound settles every
// other order without the screening of all of them.
constexpr int smallNodeObservations = 512;
// Step 15 (g'): the negative part's charge is made where the first charge
// leaves an order more than this far above the first bounded one unsettled
// (near the reference the orders are candidates anyway).
constexpr int negativePartAbove = 64;
// Step 15 (k): where the bounds still leave more than raisedReferenceAbove
// orders past the first window, they are made once more against the
// reference raised to raisedReferenceFactor times n / (R - L) times each
// observation's negative-part bound. The factor, on 6e4 values of u^2 and
// 1 - u^2 (nBins 512, the defaults): 0 (not made) 1.5 s; 0.05 0.67 s; 0.1
// and 0.15 within 5 % of that; 0.3 0.80 s; 1 1.14 s; 3 1.44 s. The pass
// costs about one bound (0.5 s at a root of 1e6): at n = 1e6 with the
// defaults the smooth sample's top nodes leave 155 to 244 orders, which it
// settled none of (0.76 s of 8.8), where the poles' nodes leave thousands.
constexpr double raisedReferenceFactor = 0.05;
constexpr int raisedReferenceAbove = 1024;
// Step 12: a set of at least tiedScreeningFrom observations whose runs of
// equal positions number at most 1 / tiedScreeningRuns of them is screened
// once per value (rounded data: 61 values among 6e4, screening 2.7 s to
// 0.04 s); elsewhere the per-run bookkeeping would cost more than it saves.
constexpr int tiedScreeningFrom = 64;
constexpr int tiedScreeningRuns = 8;
// Exact projection sums add a run of tied observations' term by jumps (a few
// tens of ns a run and order) where runs average at least this many
// observations; the kernels add a term in 0.1 to 0.3 ns.
constexpr int tiedSumsRunLength = 64;

// The block bound (step 17): nodes of at least blockBoundFrom observations
// and at most exclusionAbove orders screen and fit their first
// blockBoundFirstOrders orders, then bound the others by blocks. (Measured
// at n = 10^6 with 40 orders: calls take 0.94 to 0.97 of their time with
// every order screened; at n = 10^5 with 40 orders, where only seven nodes
// reach the threshold, 0.97 to 1.03.)
constexpr int blockBoundFrom = 16384;
constexpr int blockBoundFirstOrders = 10;

// All orders' sums at once (step 16): where a node's orders exceed
// allOrderSumsFrom and the concavity bound will run, only its first
// directSumOrders sums are summed directly; the all-orders sums stand for the
// rest.
constexpr int allOrderSumsFrom = 256;
constexpr int directSumOrders = exclusionAbove;

}  // namespace pwpoly::tuning

#endif
