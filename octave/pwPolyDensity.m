%PWPOLYDENSITY  Piecewise polynomial density estimate of sorted data in [0, 1].
%   OUT = PWPOLYDENSITY(DATA)
%   OUT = PWPOLYDENSITY(DATA, NBINS)
%   OUT = PWPOLYDENSITY(DATA, NBINS, PENALTY)
%   OUT = PWPOLYDENSITY(DATA, NBINS, PENALTY, MAXPOLYORDER)
%
%   Estimates the probability density of the observations DATA at NBINS
%   equally spaced points of [0, 1]. The interval is split into dyadic pieces;
%   each piece carries a Chebyshev polynomial whose order (or the split into
%   two halves) is chosen by a penalised likelihood, so smooth stretches get
%   few wide pieces and sharp features get more.
%
%   Inputs (an empty array, such as [], in position 2, 3 or 4 keeps that
%   input's default, so that a later input can be given alone):
%
%     DATA          the observations: a real double vector (row, column, or an
%                   N-d array whose first or second size is 1; all elements
%                   are used, in storage order). DATA must be sorted ascending
%                   and lie in [0, 1]. This is NOT checked: other data gives a
%                   result, but not a density estimate of it. DATA is read in
%                   place and never changed.
%                   One value outside [0, 1], or one NaN, usually makes EVERY
%                   output NaN, without an error:
%                     x = ((1:1000)' - 0.5) / 1000;
%                     pwPolyDensity([x; 1.5])     % 512 NaN
%                     pwPolyDensity([x; NaN])     % 512 NaN
%                   Its fit weight (1 - t^2)^(-1/2), t its position in the
%                   piece, is NaN for |t| > 1, so every fit of the pieces
%                   that hold it is NaN, the whole [0, 1] included; none of
%                   them can be chosen, and the estimate falls back to the
%                   NaN fit of [0, 1]. The value only escapes this alone in
%                   the narrowest piece at its end of [0, 1] (a finite but
%                   wrong estimate), or with MAXPOLYORDER 1 (values above 1
%                   then count as 1, below 0 as 0). Inf or -Inf, not alone at
%                   its end, gives the flat estimate 1 everywhere. 0 and 1
%                   themselves are fine.
%                   For raw data: drop NaN, choose [a, b] holding every value
%                   (a little wider, so that none sits exactly at an end), and
%                   call pwPolyDensity(sort((raw - a) / (b - a))) / (b - a), a
%                   density of raw at a + (0:NBINS-1)'/NBINS * (b - a).
%                   pwPolyDensityFit does all of this for you.
%     NBINS         number of output points. Default: the largest power of two
%                   not above numel(DATA), and 0 for empty DATA. Truncated
%                   toward zero (10.9 gives 10); 0 gives a 0-by-1 result.
%     PENALTY       complexity penalty per polynomial coefficient; larger
%                   values give simpler estimates. Default: 0.5*log(numel(DATA)).
%                   Must not be negative (0 and NaN are accepted).
%     MAXPOLYORDER  highest polynomial order fitted on a piece. Default:
%                   numel(DATA). Truncated toward zero; values of 1 or less
%                   give a piecewise constant estimate; Inf means no limit.
%
%   Only the first element of NBINS, PENALTY and MAXPOLYORDER is used.
%
%   Output:
%
%     OUT           an NBINS-by-1 real double column. When NBINS is a power of
%                   two, OUT(i) is the density at x = (i-1)/NBINS, so
%                   mean(OUT) approximates the integral over [0, 1], about 1.
%                   For other NBINS each piece is evaluated on its own share of
%                   the output points. Empty DATA with NBINS > 0 gives NaN.
%                   The column is returned also when no output is requested.
%
%   Example:
%
%     x = sort(mean(rand(1000, 3), 2));   % a sorted sample in [0, 1]
%     out = pwPolyDensity(x);             % 512 points, default penalty
%     t = (0:numel(out)-1)' / numel(out);
%     plot(t, out)
%     smoother = pwPolyDensity(x, 256, 20);  % larger penalty, 256 points
%     constant = pwPolyDensity(x, [], [], 1); % piecewise constant, default nBins
%
%   Errors (the text after "pwPolyDensity: "):
%
%     "There are at most 4 input parameters allowed!"    more than 4 inputs
%     "There is at least 1 input parameter required!"    no input
%     "The input array cannot have more than one dimension."
%                       DATA has both its first and its second size other
%                       than 1: a matrix, or the empty 0-by-0 array []
%                       (an empty 0-by-1 or 1-by-0 DATA is accepted)
%     "The penalty must be positive."
%                       PENALTY, given or defaulted, is below zero; also
%                       empty DATA without a PENALTY (the default is -Inf)
%
%   Input handling beyond those four rules:
%
%     - DATA, NBINS, PENALTY and MAXPOLYORDER must be real, full (not sparse)
%       double arrays. Any other class (single, integer, logical, char, cell,
%       struct) and complex or sparse arrays are rejected with an error naming
%       the input, e.g. "Input 2 (nBins) must be a real, full (not sparse)
%       double array."; use double(...) to convert. The class of DATA is
%       tested before its shape.
%     - An empty optional input of any class or shape (for example 0-by-3)
%       has no first element and keeps the default.
%     - NBINS that is NaN, infinite or outside the 32-bit integer range after
%       truncation is an error; so is MAXPOLYORDER that is NaN, -Inf or outside
%       that range, except Inf, which means no limit.
%     - A negative NBINS is passed to the host's array creation unchanged,
%       and the host rejects it with an error of its own (Octave: "failed to
%       allocate ... bytes of memory").
%     - DATA with more than 2147483647 elements is an error.
%     - If the estimator runs out of memory, the call ends with an error and
%       everything it allocated is released.
%
%   The function is a compiled module: pwPolyDensity.mex in GNU Octave,
%   pwPolyDensity.mexa64 in MATLAB on Linux. This file holds its help text.
%
%   See also pwPolyDensityFit, build_pwPolyDensity, pwPolyDensity_tests.
