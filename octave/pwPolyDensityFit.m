function [f, xi, info, model] = pwPolyDensityFit(x, varargin)
%PWPOLYDENSITYFIT  Piecewise polynomial density estimate of data in its own units.
%   [F, XI] = PWPOLYDENSITYFIT(X)
%   [F, XI, INFO] = PWPOLYDENSITYFIT(X, Name, Value, ...)
%   [F, XI, INFO, MODEL] = PWPOLYDENSITYFIT(X, PTS, Name, Value, ...)
%   PWPOLYDENSITYFIT(X, ...) with no output plots the estimate over a rug of
%   the observations.
%
%   Estimates the probability density of the observations X (any real
%   vector, in any order and any range) with the piecewise polynomial
%   estimator pwPolyDensity. X is sorted and its support [LO, HI] is mapped
%   onto [0, 1]; the estimate is returned in the units of X: F integrates to
%   1 over [LO, HI], less the mass of atoms at the support's ends (see
%   'Atoms').
%
%   By default the plain estimate is fitted first; where it is a single
%   polynomial it is the answer. Where it has split points, which can put
%   steps into a smooth density, the answer is the mean of 48 fits (16 from
%   8192 observations on) on
%   windows that move the split points over a third of the data's range,
%   each cut to [LO, HI] and scaled to integrate to 1 there (see 'Windows';
%   it costs as many fits more). The fits' resolution is the module's own
%   default for the number of observations (see 'Bins'), not NumPoints,
%   which only says where F is given.
%
%   PTS, a numeric second input (any shape), are points at which to
%   evaluate, as in ksdensity; a name of an option is text, so the two
%   cannot be confused. Without PTS the estimate is given at a grid.
%
%   Outputs (without PTS, columns of NumPoints rows; with PTS, arrays of the
%   size of PTS):
%
%     F      the density (or the 'Function') at XI.
%     XI     without PTS, the positions XI(i) = LO + (HI - LO) *
%            ((i-1) / NumPoints), the left ends of NumPoints equal cells of
%            [LO, HI] (for 'icdf' the probabilities ((1:NumPoints)' - 0.5)
%            / NumPoints); with PTS, PTS as doubles.
%     INFO   a struct: support ([LO HI]), nUsed and nDropped (observations
%            used, and NaN values dropped), nBins (the fits' nBins, see
%            'Bins'), numPoints (NumPoints), penalty and maxPolyOrder (the
%            values the fits used: the given ones, else log(nUsed)*0.5,
%            the module's, and min(nUsed, 200)), shifts and shiftCells (see
%            'Shifts'), windows and windowBounds (the number of windows,
%            and one row [lo hi] per component: the support itself unless
%            fitted on windows; see 'Windows'), resolution (see
%            'Resolution'; 0 when off), crossValidation (rows [penalty
%            score] of 'Penalty', 'cv'; 0-by-2 otherwise), atoms (one row [at mass] per atom,
%            see 'Atoms'; 0-by-2 when none), core ([A B], the core fitted
%            apart from heavy tails, see 'Tails'; [] when not).
%     MODEL  the fitted density as a model, for pwPolyDensityEval,
%            pwPolyDensityDraw, pwPolyDensitySave and pwPolyDensityToPP: a
%            struct whose field text is the model (the text of
%            pwPolyDensityModel, which every call reads again and checks),
%            with read-only fields read from it: support, nData, nBins,
%            penalty, maxPolyOrder, shifts (S), breaks (the pieces' ends in
%            the units of X), orders and coefficients (each piece's
%            Chebyshev coefficients; with S > 1 those of the first of the S
%            components, whose mean the model is), and components (for each
%            component its shift, unitBreaks in [0, 1], orders, coefficients,
%            scale, window [lo hi] in the units of X and weight), atoms
%            (rows [at mass]). Changing a field other than text changes
%            nothing.
%
%   Without PTS and with 'Function' 'pdf', F is the module pwPolyDensity's
%   grid, as below, where the fits are plain or shifted estimates whose
%   nBins is NumPoints ('Windows', 1 and 'Bins' equal to NumPoints, or
%   'Shifts' above 1). Everything else comes from the model, fitted by the
%   module pwPolyDensityModel; with the support 'unit', one window and Bins
%   equal to NumPoints, its density at XI has the same bits as F.
%
%   Name-value options (names are case-insensitive):
%
%     'Function'      what F is: 'pdf' (default), 'cdf', 'survivor'
%                     (1 - cdf, summed from the upper end), 'icdf' (the
%                     quantile; PTS are then probabilities, and those outside
%                     [0, 1] give NaN), 'cumhazard' (-log(survivor)), and
%                     also 'logpdf' and 'isf' (the upper quantile). Below LO
%                     the density is 0, the cdf 0 and the survivor 1; above
%                     HI the density is 0, the cdf 1 and the survivor 0.
%     'Support'       where the density lives:
%                     'auto' (default) the data range widened by 5 % of its
%                            width at each end: LO = min(X) - 0.05*R and
%                            HI = max(X) + 0.05*R with R = max(X) - min(X)
%                            (R = max(1, abs(min(X))) when all values are
%                            equal). An observation exactly at the end of a
%                            piece adds no weight to that piece's fit, and
%                            the ends of the data range would be the ends of
%                            the whole interval: the margin keeps every
%                            observation strictly inside.
%                     'positive' LO = 0, HI = max(X) + 0.05*max(X): for data
%                            known to be >= 0, with a hard edge at 0.
%                     'unit'     LO = 0, HI = 1.
%                     [LO HI]    two finite values LO < HI.
%                     With a given support ('positive', 'unit' or [LO HI])
%                     an observation outside [LO, HI] is an error; values
%                     equal to LO or HI are inside.
%     'NumPoints'     number of output points, default 512. Only for a power
%                     of two is every output at a known position, so another
%                     value is rounded up to the next power of two, with a
%                     warning. It does not change the estimate (see 'Bins').
%     'Bins'          the fits' nBins, which sets the narrowest piece (a
%                     width of (HI - LO) / Bins). Default: the module's own,
%                     the largest power of two not above the number of
%                     observations.
%     'Windows'       'auto' (default): one window where the plain estimate
%                     is one piece, else 48 below 8192 observations and 16
%                     from there. W = 1: the plain estimate. W > 1
%                     (at most 1024): the mean of W fits, fit k (t = k/W,
%                     k = 0 .. W-1) on the window
%                       'auto':     [A - R*(0.02 + 0.3*t), B + R*(0.02 + 0.3*(1-t))]
%                                   (A, B the data's range, R = B - A, as for
%                                   the support),
%                       'positive': [0, B + B*(0.02 + 0.3*t)] (0 stays the
%                                   hard edge),
%                       otherwise:  [LO - W0*(0.3*t), HI + W0*(0.3*(1-t))]
%                                   (W0 = HI - LO),
%                     so the windows share their width and their split
%                     points fall at different places of the data; each
%                     fit's density is cut to [LO, HI] and divided by its
%                     mass there (pwPolyDensityModel 'fitwindows'). No data
%                     wrap around, unlike 'Shifts'. Cost: W + 1 fits. Over
%                     50 samples of n = 1000 and 10 000 of smooth densities
%                     the largest step at a split point fell from 20-60 %
%                     of the peak to 2-11 % and the integrated squared error
%                     by a third to a half (docs/accuracy.md).
%     'Penalty'       the complexity penalty per polynomial coefficient;
%                     larger values give simpler estimates. Default: the
%                     module's own, 0.5*log(number of observations).
%                     'cv': chosen by 5-fold cross-validation, the way
%                     kernel users pick a bandwidth: of the candidates
%                     c * 0.5*log(n), c = 1/16, 1/8, ..., 4, the one whose
%                     plain fits of four fifths of the data give the
%                     largest log-likelihood on the fifth left out
%                     (observation i of the sorted data in fold mod(i-1, 5);
%                     a held-out density below 1e-6 of the unit density
%                     counts as 1e-6); INFO.crossValidation lists the
%                     candidates and scores. Cost: 35 plain fits more (about
%                     0.2 s at n = 1000, 1.1 s at n = 10^4). On the accuracy
%                     table's rows it chose 1/16 or 1/8 in most samples and
%                     its error was 1.1 to 29 times the default's (0.9 on
%                     the step at n = 1000; docs/accuracy.md): the
%                     held-out likelihood is nearly flat in the penalty
%                     (2 nats of 1000 between the default and 1/16), so the
%                     default stays 0.5*log(n).
%     'MaxPolyOrder'  the highest polynomial order of a piece, a positive
%                     integer or Inf. Default: min(n, 200) for n
%                     observations (the module's own default is n: orders
%                     far above any chosen one can cost minutes, as on
%                     Cauchy data; the pieces of the accuracy table reach
%                     order 43).
%     'Shifts'        S, default 1: the plain estimate. For S > 1, the mean of
%                     S estimates whose split points are shifted: the dyadic
%                     split points of the estimator can put small steps into
%                     a smooth density, and the mean of shifted estimates
%                     smooths them out. S must not exceed NumPoints/8 (nor
%                     1024). Exactly, with N = NumPoints, c = N/8 and U the
%                     sorted data mapped onto [0, 1]:
%                       1. for k = 0, ..., S-1 the shift is m(k) = floor(k*c/S)
%                          output cells, t = m(k)/N: the shifts are spread
%                          evenly over the first eighth of the support;
%                       2. the data is shifted around the circle: V = U + t,
%                          the values with V > 1 become V - 1 and move, in
%                          their order, to the front (so the upper end wraps
%                          onto the lower one; with the 'auto' support both
%                          lie in the empty margins);
%                       3. OUT = pwPolyDensity(V, N, Penalty, MaxPolyOrder);
%                          its point j is the point j - m(k) (modulo N) of
%                          the unshifted grid, so G(i) = OUT(mod(i-1+m(k), N)+1)
%                          brings it back onto XI without interpolation;
%                       4. ACC = G for k = 0, then ACC = ACC + G for k = 1,
%                          2, ... in turn; F = (ACC / S) / (HI - LO).
%                     Every G holds the same values as its OUT, so F still
%                     integrates to 1. With a given support the wrap puts
%                     the edge inside the shifted estimates, which blurs a
%                     hard edge, and a density that one polynomial fits
%                     loses that fit; 'Windows' (the default) has neither
%                     fault. Shifts above 1 take Windows 1 and fit with
%                     nBins = NumPoints.
%
%     'Resolution'    r, default 0 (off): for data rounded to a step r (ages,
%                     scores, readings to 0.1), each run of c equal values v
%                     is replaced by the c evenly spaced values
%                     A + (B - A) * ((k + 0.5) / c), k = 0 .. c-1, of its
%                     rounding cell [A, B] = [v - r/2, v + r/2], cut to a
%                     given support's ends ('positive' cuts at 0). The result
%                     is a deterministic spread, so the bits repeat; its cost
%                     is one pass over the sorted data. Without it, an
%                     estimate of rounded data is a comb of spikes, one per
%                     value; a warning suggests it when more than half of
%                     the observations share their value with another.
%
%     'Atoms'         'auto' (default) or 'none'. With a given support
%                     ('positive', 'unit' or [LO HI]), observations exactly
%                     at a hard end (0 for 'positive', either end
%                     otherwise) that number at least 3 and at least 1 % of
%                     the observations are a point mass, an atom: zeros of a
%                     record of amounts, readings clipped at a limit. Each
%                     atom's observations leave the fit (at least 2 must
%                     stay) and its share, count / n, is kept apart in the
%                     model: F is the density of the rest times the mass it
%                     holds, 1 - sum(INFO.atoms(:, 2)), so it integrates to
%                     that; the 'cdf' jumps by an atom's mass at its point,
%                     'icdf' and pwPolyDensityDraw return the point for its
%                     share of probabilities. Without it an atom is a spike
%                     of its mass (f(0) = 31 for 300 zeros among 1000
%                     values). Its cost is one pass over the sorted data.
%                     'none' keeps every observation in the fit.
%     'Tails'         'auto' (default) or 'none'. With the 'auto' support and
%                     at least 100 observations, where the data's range is
%                     more than 20 times R = B - A, A and B the
%                     observations k+1 and n-k in order (k = floor(n/100),
%                     the central 98 %), as for Cauchy or Pareto data: the
%                     observations in the core [A - R/2, B + R/2] are fitted
%                     as the default fits raw data with the 'auto' support
%                     (their own plain estimate where it is one piece, else
%                     48 or 16 windows around them), the others plainly on
%                     [LO, HI], each part with the settings of its own
%                     count, and the model is their mixture, each part
%                     weighted by its share of the observations
%                     (pwPolyDensityModel 'mix'). One tree over the whole
%                     range cannot resolve such a core: a split with an
%                     empty half never survives, and the core is a tiny part
%                     of the range (Cauchy data, n = 10^4: the peak 0.318
%                     came out near 0 in two of five samples).
%                     The cost is one fit more. INFO.penalty, maxPolyOrder,
%                     nBins and windows are the core's. 'none': one fit of
%                     all the data.
%
%   The estimate is not clipped at zero: it can dip slightly below it
%   between the points where each fit is checked, most often next to a
%   steep edge, and clipping would break "integrates to 1"; 'logpdf' is
%   -Inf there.
%
%   The plain fit is the module's call OUT = pwPolyDensity(U, N, PENALTY,
%   MAXPOLYORDER) with U = (sort(X) - LO) / (HI - LO), N = Bins, [] for a
%   penalty not given and MAXPOLYORDER as above; its density is
%   OUT / (HI - LO).
%
%   Warnings and errors, by identifier (pwPolyDensityFit:...):
%     droppedNaN        warning "dropped N NaN value(s)": NaN values of X
%                       are left out
%     tiedData          warning: more than half of the observations share
%                       their value with another (see 'Resolution')
%     numPointsRounded  warning: NumPoints was not a power of two
%     infiniteData      "x has N infinite value(s)"
%     badCall           no X given
%     noData            "no observations left after dropping NaN"
%     badData           X is not a real numeric vector
%     outsideSupport    "N observation(s) lie outside the support [LO, HI]"
%     badSupport        an unknown or invalid 'Support', or one wider than
%                       the largest double or narrower than the smallest
%                       normal one (realmin)
%     badNumPoints, badBins, badPenalty, badMaxPolyOrder, badShifts, badWindows,
%     badResolution, badAtoms, badTails, badFunction,
%     badOption         an invalid option value, an unknown option name, or
%                       names and values not in pairs
%     badPoints         PTS is not a real numeric array
%     noModule          a compiled module (pwPolyDensity, or
%                       pwPolyDensityModel when the model is needed) is not
%                       on the path
%
%   Example:
%
%     x = [randn(700, 1); 4 + 0.5 * randn(300, 1)];   % any units, any order
%     [f, xi] = pwPolyDensityFit(x);
%     plot(xi, f)
%     [f, xi, info] = pwPolyDensityFit(abs(x), 'Support', 'positive');
%     pwPolyDensityFit(x, 'Windows', 1)                % plots the plain estimate
%     p = pwPolyDensityFit(x, [0 1 2], 'Function', 'cdf');   % cdf at 0, 1, 2
%     [~, ~, ~, model] = pwPolyDensityFit(x);
%     q = pwPolyDensityEval(model, [0.05 0.5 0.95], 'Function', 'icdf');
%
%   See also pwPolyDensityEval, pwPolyDensityDraw, pwPolyDensitySave,
%   pwPolyDensityLoad, pwPolyDensityToPP, pwPolyDensity, build_pwPolyDensity,
%   ksdensity, hist.

  if nargin < 1
    error('pwPolyDensityFit:badCall', 'pwPolyDensityFit needs the observations: pwPolyDensityFit(x, ...)');
  end
  [x, nDropped] = cleanData(x);
  hasPoints = ~isempty(varargin) && (isnumeric(varargin{1}) || islogical(varargin{1}));
  if hasPoints
    pts = pointsOf(varargin{1}, 'pwPolyDensityFit');
    varargin(1) = [];
  end
  opts = parseOptions(varargin);
  [lo, hi] = supportOf(x, opts.support);
  nAll = numel(x);
  if opts.resolution > 0
    [x, lo, hi] = spreadOverCells(x, opts.resolution, opts.support, lo, hi);
  end
  [x, atoms] = atomsAtEnds(x, opts.atoms, opts.support, lo, hi);
  if opts.resolution == 0
    warnIfMostlyTied(x);
  end

  N = opts.numPoints;
  width = hi - lo;
  if ~(width < Inf)
    error('pwPolyDensityFit:badSupport', ...
          'the support [%g, %g] is wider than the largest double', lo, hi);
  end
  if width < realmin
    % A subnormal width: 1 / width, the density's scale, overflows.
    error('pwPolyDensityFit:badSupport', ...
          'the support [%g, %g] is narrower than the smallest normal double', lo, hi);
  end
  u = (x - lo) / width;
  n = numel(x);

  crossValidation = zeros(0, 2);
  if ischar(opts.penalty)
    [opts.penalty, crossValidation] = crossValidatedPenalty(u, opts, N);
  end
  % The given settings, else the defaults for n observations (nBins the
  % module's own).
  [penalty, maxPolyOrder, nBins] = partSettings(n, opts);
  S = opts.shifts;
  if S > 1
    % Shifts are whole output cells: the fits take nBins = NumPoints.
    nBins = N;
    c = N / 8;
    cells = floor(((0:S-1) * c) / S);
  else
    cells = 0;
  end

  % The plain estimate first: one piece has no split point, and no window
  % would change it; otherwise the mean over windows, unless told.
  requireModule('pwPolyDensityModel');
  fitted = [];
  nWindows = opts.windows;
  core = heavyTailCore(x, opts, S);
  if ~isempty(core)
    [fitted, nWindows, penalty, maxPolyOrder, nBins] = coreAndTails(x, core, lo, hi, opts);
  elseif S == 1 && (ischar(nWindows) || nWindows == 1)
    fitted = modelFromText(pwPolyDensityModel('fit', u, nBins, penalty, maxPolyOrder, 1, lo, hi));
    if ischar(nWindows)
      if numel(fitted.orders) == 1
        nWindows = 1;
      else
        nWindows = defaultWindows(n);
      end
    end
  end
  if isempty(core) && ~ischar(nWindows) && nWindows > 1
    [windowLo, windowHi] = windowsOf(x, opts.support, lo, hi, nWindows);
    fitted = modelFromText(pwPolyDensityModel('fitwindows', x, nBins, penalty, maxPolyOrder, ...
                                              windowLo, windowHi, lo, hi));
  elseif S > 1 && (hasPoints || ~strcmp(opts.which, 'pdf') || nargout >= 4 || ~isempty(atoms))
    fitted = modelFromText(pwPolyDensityModel('fit', u, nBins, penalty, maxPolyOrder, S, lo, hi));
  end
  if ~isempty(atoms)
    fitted = modelFromText(pwPolyDensityModel('addatoms', fitted.text, atoms(:, 1), atoms(:, 2)));
  end
  if ischar(nWindows)
    nWindows = 1;
  end

  % The module pwPolyDensity's own grid where it is the answer: the density,
  % without points, of a plain or shifted estimate whose nBins is NumPoints.
  onGrid = ~hasPoints && strcmp(opts.which, 'pdf') && nWindows == 1 && nBins == N && ...
           isempty(atoms) && isempty(core);
  if onGrid
    requireModule('pwPolyDensity');
    acc = pwPolyDensity(u, N, opts.penalty, maxPolyOrder);
    for k = 2:S
      m = cells(k);
      v = u + m / N;
      wraps = v > 1;
      % v - 1 is exact for 1 < v <= 2; the wrapped values are the smallest.
      shifted = [v(wraps) - 1; v(~wraps)];
      out = pwPolyDensity(shifted, N, opts.penalty, maxPolyOrder);
      acc = acc + out(mod((0:N-1)' + m, N) + 1);
    end
    density = (acc / S) / width;
  end
  if hasPoints
    positions = pts;
  elseif strcmp(opts.which, 'ppf')
    positions = ((1:N)' - 0.5) / N;
  else
    positions = lo + width * ((0:N-1)' / N);
  end
  if ~onGrid
    density = reshape(pwPolyDensityModel('eval', fitted.text, opts.which, positions), ...
                      size(positions));
  end

  details = struct('support', [lo hi], 'nUsed', nAll, 'nDropped', nDropped, ...
                   'nBins', nBins, 'numPoints', N, 'penalty', penalty, ...
                   'maxPolyOrder', maxPolyOrder, 'shifts', S, 'shiftCells', cells, ...
                   'windows', nWindows, ...
                   'windowBounds', windowBoundsOf(fitted, lo, hi, S), ...
                   'resolution', opts.resolution, 'atoms', atoms, 'core', core, ...
                   'crossValidation', crossValidation);

  if nargout == 0
    plotEstimate(positions, density, x, details, opts.function);
  else
    f = density;
    xi = positions;
    info = details;
    model = fitted;
  end
end

function bounds = windowBoundsOf(fitted, lo, hi, S)
  if isempty(fitted)
    bounds = repmat([lo hi], S, 1);
  else
    bounds = vertcat(fitted.components.window);
  end
end

function K = defaultMaxPolyOrder()
  % The highest order the front end fits unless told: the module's own
  % default, n, costs minutes where orders far above any chosen one stay
  % within reach of the bounds (Cauchy data, n = 1e4: 9.8 s for the plain
  % estimate, 0.05 s with 200). On the samples of the accuracy table the
  % pieces' orders reach 43; at n = 1e6 the claw's root takes 91.
  K = 200;
end

function S = defaultWindows(n)
  % Over 50 samples each of smooth densities the largest step at a split
  % point, 20-80 % of the peak with one window, stays under 5 % of it in 96
  % to 100 % of them with 48 windows at n = 1000 and with 16 at n = 10 000,
  % where steps are smaller and fits dearer (16 windows at n = 1000: 2 % of
  % the claw's samples); the integrated squared error falls by a third to
  % a half.
  if n < 8192
    S = 48;
  else
    S = 16;
  end
end

function [windowLo, windowHi] = windowsOf(x, support, lo, hi, S)
  % S windows that hold every observation and move the split points over
  % a third of the data's range: window k (t = k/S) starts 0.3*t of the
  % width below the data (or the support) and ends 0.3*(1-t) above, so
  % their width is the same. 'positive' keeps 0 as every window's lower
  % end, the hard edge, and stretches the upper one instead. x is sorted.
  t = (0:S-1) / S;
  kind = '';
  if ischar(support)
    kind = lower(support);
  end
  switch kind
    case 'auto'
      a = x(1);
      b = x(end);
      r = b - a;
      if r == 0
        r = max(1, abs(a));
      end
      windowLo = a - r * (0.02 + 0.3 * t);
      windowHi = b + r * (0.02 + 0.3 * (1 - t));
    case 'positive'
      b = x(end);
      windowLo = zeros(1, S);
      windowHi = b + b * (0.02 + 0.3 * t);
    otherwise
      w = hi - lo;
      windowLo = lo - w * (0.3 * t);
      windowHi = hi + w * (0.3 * (1 - t));
  end
  if ~all(isfinite(windowLo) & isfinite(windowHi) & isfinite(windowHi - windowLo))
    error('pwPolyDensityFit:badSupport', ...
          'the windows around the support [%g, %g] are wider than the largest double', lo, hi);
  end
end

function [penalty, table] = crossValidatedPenalty(u, opts, N)
  % 'Penalty', 'cv': each candidate c * 0.5*log(n), c = 1/16 .. 4 in
  % factors of 2, scored by the held-out log-likelihood of plain fits over
  % 5 folds (pwPolyDensityModel 'cvscores'); the first best is kept. Fewer
  % than 10 observations keep the default.
  n = numel(u);
  penalty = log(n) * 0.5;
  table = zeros(0, 2);
  if n < 10
    return;
  end
  candidates = [1/16 1/8 1/4 1/2 1 2 4] * penalty;
  opts.penalty = [];
  [~, maxPolyOrder, nBins] = partSettings(n, opts);
  if opts.shifts > 1
    nBins = N;
  end
  scores = pwPolyDensityModel('cvscores', u, nBins, maxPolyOrder, 5, candidates);
  [~, best] = max(scores);
  penalty = candidates(best);
  table = [candidates(:), scores(:)];
end

function core = heavyTailCore(x, opts, S)
  % Heavy tails (Cauchy, Pareto data): where the range is more than 20 times
  % the spread of the central 98 % (the observations k+1 .. n-k, k =
  % floor(n/100)), one dyadic tree over the range cannot resolve the core:
  % a split with an empty half never survives, and the core is a tiny part
  % of the range. Normal data have a ratio near 1.6, t(3) at n = 10^4 near
  % 10. The core [A - R/2, B + R/2] (A, B those order statistics, R = B - A)
  % is then fitted apart from the tails.
  core = [];
  if ~strcmp(opts.tails, 'auto') || S > 1 || ~ischar(opts.support) || ...
     ~strcmpi(opts.support, 'auto')
    return;
  end
  n = numel(x);
  if n < 100
    return;
  end
  k = floor(n / 100);
  a = x(k + 1);
  b = x(n - k);
  r = b - a;
  if r > 0 && x(n) - x(1) > 20 * r
    core = [a - 0.5 * r, b + 0.5 * r];
  end
end

function [penalty, maxPolyOrder, nBins] = partSettings(m, opts)
  % The fit settings of a part of m observations: the given ones, else the
  % defaults for m.
  if isempty(opts.penalty)
    penalty = log(m) * 0.5;
  else
    penalty = opts.penalty;
  end
  if isempty(opts.maxPolyOrder)
    maxPolyOrder = min(m, defaultMaxPolyOrder());
  else
    maxPolyOrder = opts.maxPolyOrder;
  end
  if isempty(opts.bins)
    nBins = 2 ^ floor(log(m) / log(2));
  else
    nBins = opts.bins;
  end
end

function [fitted, nWindows, penalty, maxPolyOrder, nBins] = coreAndTails(x, core, lo, hi, opts)
  % The core's observations fitted as raw data with the 'auto' support are
  % (the plain estimate on the core's own support where it is one piece,
  % else the mean over windows around the core), the others plainly on
  % [LO, HI]; the model is their mixture, each part with its share of the
  % observations. x is sorted.
  n = numel(x);
  inCore = x >= core(1) & x <= core(2);
  xc = x(inCore);
  xt = x(~inCore);
  [penalty, maxPolyOrder, nBins] = partSettings(numel(xc), opts);
  a = xc(1);
  b = xc(end);
  r = b - a;
  coreText = pwPolyDensityModel('fitwindows', xc, nBins, penalty, maxPolyOrder, ...
                                a - 0.05 * r, b + 0.05 * r, lo, hi);
  nWindows = opts.windows;
  if ischar(nWindows)
    if numel(modelFromText(coreText).orders) == 1
      nWindows = 1;
    else
      nWindows = defaultWindows(numel(xc));
    end
  end
  if nWindows > 1
    [windowLo, windowHi] = windowsOf(xc, 'auto', lo, hi, nWindows);
    coreText = pwPolyDensityModel('fitwindows', xc, nBins, penalty, maxPolyOrder, ...
                                  windowLo, windowHi, lo, hi);
  end
  [tailPenalty, tailOrder, tailBins] = partSettings(numel(xt), opts);
  tailText = pwPolyDensityModel('fit', (xt - lo) / (hi - lo), tailBins, tailPenalty, ...
                                tailOrder, 1, lo, hi);
  fitted = modelFromText(pwPolyDensityModel('mix', coreText, numel(xc) / n, ...
                                            tailText, numel(xt) / n));
end

function [x, atoms] = atomsAtEnds(x, mode, support, lo, hi)
  % Observations exactly at a hard end of a given support ('positive' at 0,
  % 'unit' at 0 and 1, [LO HI] at both) are a point mass there (zeros of a
  % record of amounts, readings clipped at a limit) where at least 3 and at
  % least 1 % of them sit on it: the series cannot hold a point mass, and
  % continuous data put no two observations on one point. Each becomes an
  % atom [at, count / n] and leaves the data; at least 2 must stay.
  atoms = zeros(0, 2);
  kind = '';
  if ischar(support)
    kind = lower(support);
  end
  if strcmp(mode, 'none') || strcmp(kind, 'auto')
    return;
  end
  if strcmp(kind, 'positive')
    ends = lo;
  else
    ends = [lo hi];
  end
  n = numel(x);
  counts = [sum(x == ends(1)), sum(x == ends(end))];
  counts = counts(1:numel(ends));
  isAtom = counts >= 3 & counts * 100 >= n;
  if ~any(isAtom) || n - sum(counts(isAtom)) < 2
    return;
  end
  atoms = [ends(isAtom)', counts(isAtom)' / n];
  x = x(~ismember(x, atoms(:, 1)));
end

function requireModule(name)
  if exist(name) ~= 3 %#ok<EXIST> a compiled module, not its help file
    error('pwPolyDensityFit:noModule', ...
          'the compiled module %s is not on the path; build it with build_pwPolyDensity', name);
  end
end

function [x, nDropped] = cleanData(x)
  if ~(isnumeric(x) || islogical(x)) || ~isreal(x) || ~(isvector(x) || isempty(x))
    error('pwPolyDensityFit:badData', 'x must be a real numeric vector');
  end
  x = full(double(x(:)));
  nans = isnan(x);
  nDropped = sum(nans);
  if nDropped > 0
    warning('pwPolyDensityFit:droppedNaN', 'dropped %d NaN value(s)', nDropped);
    x = x(~nans);
  end
  nInf = sum(isinf(x));
  if nInf > 0
    error('pwPolyDensityFit:infiniteData', 'x has %d infinite value(s)', nInf);
  end
  if isempty(x)
    error('pwPolyDensityFit:noData', 'no observations left after dropping NaN');
  end
  x = sort(x);
end

function opts = parseOptions(args)
  opts = struct('support', 'auto', 'numPoints', 512, 'penalty', [], ...
                'maxPolyOrder', [], 'shifts', 1, 'function', 'pdf', 'which', 'pdf', ...
                'resolution', 0, 'windows', 'auto', 'bins', [], 'atoms', 'auto', ...
                'tails', 'auto');
  if mod(numel(args), 2) ~= 0
    error('pwPolyDensityFit:badOption', 'options must come in Name, Value pairs');
  end
  for i = 1:2:numel(args)
    name = textOf(args{i});
    value = textOf(args{i+1});
    if ~ischar(name) || size(name, 1) ~= 1
      error('pwPolyDensityFit:badOption', 'option names must be strings');
    end
    switch lower(name)
      case 'support'
        opts.support = value;
      case 'numpoints'
        opts.numPoints = value;
      case 'penalty'
        if ischar(value) && strcmpi(value, 'cv')
          opts.penalty = 'cv';
        elseif ~isRealScalar(value) || isnan(value) || value < 0
          error('pwPolyDensityFit:badPenalty', 'Penalty must be a real scalar >= 0 or ''cv''');
        else
          opts.penalty = double(value);
        end
      case 'maxpolyorder'
        if ~isRealScalar(value) || ~(value == Inf || (value >= 1 && value == fix(value) && value <= 2147483647))
          error('pwPolyDensityFit:badMaxPolyOrder', 'MaxPolyOrder must be a positive integer or Inf');
        end
        opts.maxPolyOrder = double(value);
      case 'shifts'
        opts.shifts = value;
      case 'windows'
        if ischar(value) && strcmpi(value, 'auto')
          opts.windows = 'auto';
        elseif isRealScalar(value) && value >= 1 && value <= 1024 && value == fix(value)
          opts.windows = double(value);
        else
          error('pwPolyDensityFit:badWindows', 'Windows must be ''auto'' or an integer from 1 to 1024');
        end
      case 'bins'
        if ~isRealScalar(value) || ~(value >= 1 && value == fix(value) && value <= 2147483647)
          error('pwPolyDensityFit:badBins', 'Bins must be a positive integer');
        end
        opts.bins = double(value);
      case 'resolution'
        if ~isRealScalar(value) || ~(value >= 0 && value < Inf)
          error('pwPolyDensityFit:badResolution', 'Resolution must be a finite real scalar >= 0');
        end
        opts.resolution = double(value);
      case 'atoms'
        if ~ischar(value) || ~any(strcmpi(value, {'auto', 'none'}))
          error('pwPolyDensityFit:badAtoms', 'Atoms must be ''auto'' or ''none''');
        end
        opts.atoms = lower(value);
      case 'tails'
        if ~ischar(value) || ~any(strcmpi(value, {'auto', 'none'}))
          error('pwPolyDensityFit:badTails', 'Tails must be ''auto'' or ''none''');
        end
        opts.tails = lower(value);
      case 'function'
        opts.which = functionNamed(value, 'pwPolyDensityFit');
        opts.function = lower(value);
      otherwise
        error('pwPolyDensityFit:badOption', 'unknown option ''%s''', name);
    end
  end

  N = opts.numPoints;
  if ~isRealScalar(N) || ~(N >= 1 && N == fix(N) && N <= 1073741824)
    error('pwPolyDensityFit:badNumPoints', 'NumPoints must be a positive integer, at most 1073741824');
  end
  N = double(N);
  p = 1;
  while p < N
    p = 2 * p;
  end
  if p ~= N
    warning('pwPolyDensityFit:numPointsRounded', 'NumPoints rounded up to the power of two %d', p);
  end
  opts.numPoints = p;

  % Whole output cells, S of them distinct; k*c stays an exact double.
  maxShifts = max(1, min(1024, p / 8));
  S = opts.shifts;
  if ~isRealScalar(S) || ~(S >= 1 && S == fix(S) && S <= maxShifts)
    error('pwPolyDensityFit:badShifts', 'Shifts must be an integer from 1 to %d', maxShifts);
  end
  opts.shifts = double(S);
  if S > 1 && ~ischar(opts.windows) && opts.windows > 1
    error('pwPolyDensityFit:badShifts', 'Shifts and Windows cannot both be above 1');
  end
  if S > 1
    % Shifts keep their own scheme: the plain fits, wrapped.
    if ~isempty(opts.bins) && opts.bins ~= p
      error('pwPolyDensityFit:badBins', 'with Shifts above 1 the fits take Bins = NumPoints');
    end
    opts.windows = 1;
  end
end

function v = textOf(v)
  % MATLAB's string scalars ("auto") as character arrays ('auto').
  if isa(v, 'string') && isscalar(v)
    v = char(v);
  end
end

function ok = isRealScalar(v)
  ok = (isnumeric(v) || islogical(v)) && isreal(v) && isscalar(v);
end

function [lo, hi] = supportOf(x, support)
  % x is sorted and finite.
  a = x(1);
  b = x(end);
  if ischar(support) && size(support, 1) == 1
    switch lower(support)
      case 'auto'
        r = b - a;
        if r == 0
          r = max(1, abs(a));
        end
        lo = a - 0.05 * r;
        hi = b + 0.05 * r;
        return;
      case 'positive'
        nBelow = sum(x < 0);
        if nBelow > 0
          error('pwPolyDensityFit:outsideSupport', ...
                '%d observation(s) lie outside the support [0, Inf]', nBelow);
        end
        if b == 0
          error('pwPolyDensityFit:badSupport', ...
                'the support ''positive'' needs an observation above 0');
        end
        lo = 0;
        hi = b + 0.05 * b;
      case 'unit'
        lo = 0;
        hi = 1;
      otherwise
        error('pwPolyDensityFit:badSupport', ...
              'Support must be ''auto'', ''positive'', ''unit'' or [lo hi]');
    end
  else
    if ~isnumeric(support) || ~isreal(support) || numel(support) ~= 2 || ...
       ~all(isfinite(support)) || ~(support(1) < support(2))
      error('pwPolyDensityFit:badSupport', 'the support must be two finite values lo < hi');
    end
    lo = double(support(1));
    hi = double(support(2));
  end
  nOutside = sum(x < lo | x > hi);
  if nOutside > 0
    error('pwPolyDensityFit:outsideSupport', ...
          '%d observation(s) lie outside the support [%g, %g]', nOutside, lo, hi);
  end
end

function [y, lo, hi] = spreadOverCells(x, r, support, lo, hi)
  % x is sorted and inside [lo, hi]. Each run of equal values v, of c
  % observations, becomes c evenly spaced values over the cell
  % [v - r/2, v + r/2], cut to the support where it has an end of its own:
  % a + (b - a) * ((k + 0.5) / c), k = 0 .. c-1.
  cutLo = -Inf;
  cutHi = Inf;
  kind = '';
  if ischar(support)
    kind = lower(support);
  end
  if ~strcmp(kind, 'auto')
    cutLo = lo;
    if ~strcmp(kind, 'positive')
      cutHi = hi;
    end
  end
  n = numel(x);
  starts = [true; x(2:end) ~= x(1:end-1)];
  runStart = find(starts);
  runOf = cumsum(starts);
  counts = diff([runStart; n + 1]);
  k = (1:n)' - runStart(runOf);
  a = max(x - r * 0.5, cutLo);
  b = min(x + r * 0.5, cutHi);
  % Cells of values closer than r overlap: sort again.
  y = sort(a + (b - a) .* ((k + 0.5) ./ counts(runOf)));
  if strcmp(kind, 'auto') || strcmp(kind, 'positive')
    [lo, hi] = supportOf(y, support);
  end
end

function warnIfMostlyTied(x)
  % x is sorted. Rounded measurements (ages, scores, counts) put whole runs
  % of observations on one value; the estimate then has a spike at each.
  n = numel(x);
  same = x(2:end) == x(1:end-1);
  nTied = sum([same; false] | [false; same]);
  if n >= 20 && nTied > n / 2
    warning('pwPolyDensityFit:tiedData', ...
            ['%d of %d observations share their value with another; if the data are ' ...
             'rounded to a step r, ''Resolution'', r spreads each value over its rounding cell'], ...
            nTied, n);
  end
end

function plotEstimate(xi, f, x, info, name)
  ax = newplot();
  wasHeld = ishold(ax);
  [xi, order] = sort(xi(:));
  f = f(order);
  hLine = plot(ax, xi, f, '-', 'LineWidth', 1.5);
  if strcmp(name, 'icdf')
    % Probabilities along x: no rug of the data, whose units are along y.
    xlabel(ax, 'probability');
    ylabel(ax, 'x');
    return;
  end
  hold(ax, 'on');
  % The rug: one short tick per observation below the curve, NaN-separated
  % so that all of them are a single line object.
  top = max(f);
  if ~(top > 0)
    top = 1;
  end
  n = numel(x);
  rugX = [x'; x'; NaN(1, n)];
  rugY = repmat([-0.06; -0.01; NaN] * top, 1, n);
  plot(ax, rugX(:), rugY(:), '-', 'Color', 0.55 * get(hLine, 'Color') + 0.45 * [0.5 0.5 0.5]);
  if ~wasHeld
    hold(ax, 'off');
  end
  xlim(ax, info.support);
  ylim(ax, [-0.08 * top, 1.1 * top]);
  xlabel(ax, 'x');
  if strcmp(name, 'pdf')
    ylabel(ax, 'density');
  else
    ylabel(ax, name);
  end
  title(ax, sprintf('pwPolyDensityFit: %d observations, %d points', info.nUsed, info.nBins));
end

% Tests (Octave: test pwPolyDensityFit). The module must be on the path.

%!shared x, n, lo, hi, u
%! ## Normal quantiles in the order of a Kronecker sequence: unsorted, far
%! ## outside [0, 1], with a smooth density.
%! x = 3 + 20 * sqrt (2) * erfinv (2 * mod ((1:300)' * 0.6180339887, 1) - 1);
%! n = numel (x);
%! s = sort (x);
%! r = s(end) - s(1);
%! lo = s(1) - 0.05 * r;
%! hi = s(end) + 0.05 * r;
%! u = (s - lo) / (hi - lo);

%!test
%! ## Raw, unsorted row data with NaN: the module's estimate of the mapped
%! ## data, divided by the width, to the last bit.
%! raw = [x(1:100); NaN; x(101:200); NaN; NaN; x(201:end)]';
%! warning ('off', 'pwPolyDensityFit:droppedNaN', 'local');
%! [f, xi, info] = pwPolyDensityFit (raw, 'Windows', 1, 'Bins', 512);
%! out = pwPolyDensity (u, 512);
%! assert (size (f), [512 1]);
%! assert (isequal (f, out / (hi - lo)));
%! assert (isequal (xi, lo + (hi - lo) * ((0:511)' / 512)));
%! assert (info.support, [lo hi]);
%! assert ([info.nUsed, info.nDropped, info.nBins, info.maxPolyOrder, info.shifts], ...
%!         [n, 3, 512, 200, 1]);
%! assert (info.penalty, log (n) * 0.5);
%! ## f is a density in the units of x: its cell sum is the module's, about 1.
%! assert (mean (f) * (hi - lo), mean (out), -4 * eps);
%! assert (sum (f) * (hi - lo) / 512, 1, 0.01);

%!test
%! ## Supports: data, option, expected [lo hi] (why).
%! cases = {
%!   [2 2 2],        'auto',     [1.9 2.1]      % equal values: R = |a|
%!   [0 0],          'auto',     [-0.05 0.05]   % equal zeros: R = 1
%!   [-7 -7],        'auto',     [-7.35 -6.65]  % R = |a| for negative a
%!   [0.5 3 1 0],    'positive', [0 3.15]       % 0 is inside
%!   [0 0.5 1],      'unit',     [0 1]          % both ends inside
%!   [-1 4 0],       [-1 4],     [-1 4]         % given ends inside
%! };
%! for i = 1:rows (cases)
%!   [data, support, expected] = cases{i, :};
%!   [f, xi, info] = pwPolyDensityFit (data, 'Support', support, 'NumPoints', 64, ...
%!                                     'Windows', 1, 'Bins', 64);
%!   assert (info.support, expected, 4 * eps (max (abs (expected))));
%!   l = info.support(1);
%!   w = info.support(2) - l;
%!   assert (isequal (f, pwPolyDensity ((sort (data') - l) / w, 64) / w), true, support);
%!   assert (xi(1), l);
%! end

%!test
%! ## Penalty and MaxPolyOrder go to the module unchanged; Inf means no limit.
%! [f, ~, info] = pwPolyDensityFit (x, 'Penalty', 20, 'MaxPolyOrder', 3, 'NumPoints', 256, ...
%!                                 'Windows', 1, 'Bins', 256);
%! assert (isequal (f, pwPolyDensity (u, 256, 20, 3) / (hi - lo)));
%! assert ([info.penalty, info.maxPolyOrder, info.nBins], [20 3 256]);
%! assert (! isequal (f, pwPolyDensityFit (x, 'NumPoints', 256, 'Windows', 1, 'Bins', 256)));
%! f = pwPolyDensityFit (x, 'maxpolyorder', Inf, 'penalty', 0, 'Windows', 1, 'Bins', 512);
%! assert (isequal (f, pwPolyDensity (u, 512, 0, Inf) / (hi - lo)));

%!test
%! ## NumPoints that is not a power of two is rounded up: every output then
%! ## sits at a known position.
%! warning ('off', 'pwPolyDensityFit:numPointsRounded', 'local');
%! for k = [1 2 3 1000 1025]
%!   p = 2 ^ ceil (log2 (k));
%!   [f, xi, info] = pwPolyDensityFit (x, 'NumPoints', k, 'Windows', 1, 'Bins', p);
%!   assert ([info.numPoints, info.nBins], [p p]);
%!   assert (isequal (f, pwPolyDensity (u, p) / (hi - lo)));
%!   assert (isequal (xi, lo + (hi - lo) * ((0:p-1)' / p)));
%! end

%!test
%! ## Other numeric classes are taken as double values.
%! assert (isequal (pwPolyDensityFit (int16 ([3 1 2 9])), pwPolyDensityFit ([3 1 2 9])));
%! assert (isequal (pwPolyDensityFit (single ([0.5 0.25])), pwPolyDensityFit ([0.5 0.25])));

%!test
%! ## Shifts 1 is the plain estimate, bit for bit.
%! assert (isequal (pwPolyDensityFit (x, 'Shifts', 1), pwPolyDensityFit (x)));

%!test
%! ## Shifts without wrap-around: data well inside a given support, so each
%! ## shifted estimate is the module's on u + m/N, rotated back by m cells.
%! data = 0.6 + 1.8 * (sin ((1:500)' * 2.3) + 1) / 2;
%! N = 128;
%! [f, ~, info] = pwPolyDensityFit (data, 'Support', [0 3], 'NumPoints', N, 'Shifts', 5);
%! assert (info.shiftCells, [0 3 6 9 12]);            % floor (k * 16 / 5)
%! v = sort (data) / 3;
%! acc = pwPolyDensity (v, N);
%! for m = info.shiftCells(2:end)
%!   acc = acc + circshift (pwPolyDensity (v + m / N, N), -m);
%! end
%! assert (isequal (f, (acc / 5) / 3));

%!test
%! ## Shifts with wrap-around: the values pushed past 1 come back at the
%! ## front, in their order; a small fixture spelled out by hand, then a
%! ## sample with many values near the upper end.
%! ## 0.9375 + 1/16 is exactly 1: the upper end, it stays.
%! data = [0.5 0.97 0.1 0.99 0.3 0.9375];
%! [f, ~, info] = pwPolyDensityFit (data, 'Support', 'unit', 'NumPoints', 16, 'Shifts', 2);
%! assert (info.shiftCells, [0 1]);
%! t = 1 / 16;
%! shifted = [0.97 + t - 1, 0.99 + t - 1, 0.1 + t, 0.3 + t, 0.5 + t, 1]';
%! g0 = pwPolyDensity ([0.1 0.3 0.5 0.9375 0.97 0.99]', 16);
%! g1 = circshift (pwPolyDensity (shifted, 16), -1);
%! assert (isequal (f, (g0 + g1) / 2));
%! assert (mean (f), (mean (g0) + mean (g1)) / 2, -4 * eps);
%! data = 0.2 + 0.8 * sqrt (mod ((1:400)' * 0.6180339887, 1));
%! [f, ~, info] = pwPolyDensityFit (data, 'Support', 'unit', 'NumPoints', 64, 'Shifts', 4);
%! assert (info.shiftCells, [0 2 4 6]);
%! u = sort (data);
%! acc = pwPolyDensity (u, 64);
%! for m = info.shiftCells(2:end)
%!   v = u + m / 64;
%!   v(v > 1) -= 1;
%!   acc = acc + circshift (pwPolyDensity (sort (v), 64), -m);
%! end
%! assert (isequal (f, acc / 4));

%!test
%! ## What Shifts is for: on normal quantiles, a perfectly smooth sample, the
%! ## mean of shifted estimates is clearly closer to the normal density.
%! p = ((1:3000)' - 0.5) / 3000;
%! data = sqrt (2) * erfinv (2 * p - 1);
%! [plain, xi] = pwPolyDensityFit (data, 'Windows', 1, 'Bins', 512);
%! mean8 = pwPolyDensityFit (data, 'Shifts', 8);
%! truth = exp (-xi .^ 2 / 2) / sqrt (2 * pi);
%! assert (sum ((mean8 - truth) .^ 2) < 0.75 * sum ((plain - truth) .^ 2));

%!test
%! ## Called with no output it plots the estimate and a rug of the data.
%! warning ('off', 'Octave:gnuplot-graphics', 'local');
%! h = figure ('visible', 'off');
%! unwind_protect
%!   pwPolyDensityFit (x);
%!   lines = findobj (h, 'type', 'line');
%!   assert (numel (lines), 2);
%!   [~, xi] = pwPolyDensityFit (x);
%!   xdata = get (lines, 'xdata');
%!   assert (any (cellfun (@(d) isequal (d(:), xi), xdata)));
%!   rug = xdata{! cellfun (@(d) isequal (d(:), xi), xdata)};
%!   assert (sort (rug(isfinite (rug)))', sort ([x; x]));
%! unwind_protect_cleanup
%!   close (h);
%! end_unwind_protect

%!test
%! ## Resolution: each run of equal values spread evenly over its rounding
%! ## cell, cut at a given support's end; data, support, r, the values the
%! ## module receives (in data units) and why.
%! cases = {
%!   [3 1 3 3 2],  'auto',     1,   [1; 2; 2.5 + 1/6; 3; 2.5 + 5/6]          % a run of 3, two singles
%!   [0 0 0 1],    'positive', 1,   [0.5 * (0.5/3); 0.25; 0.5 * (2.5/3); 1]  % the cell of 0 cut at 0
%!   [1 0 1],      'unit',     0.5, [0.125; 0.8125; 0.9375]                  % both cells cut
%!   [2.25 2 2],   [0 4],      1,   [1.75; 2.25; 2.25]                       % overlapping cells, sorted again
%! };
%! for i = 1:rows (cases)
%!   [data, support, r, spread] = cases{i, :};
%!   [f, ~, info] = pwPolyDensityFit (data, 'Support', support, 'Resolution', r, ...
%!                                    'NumPoints', 64, 'Windows', 1, 'Bins', 64);
%!   l = info.support(1);
%!   w = info.support(2) - l;
%!   if (strcmp (support, 'auto'))
%!     range = spread(end) - spread(1);
%!     assert (info.support, [spread(1) - 0.05 * range, spread(end) + 0.05 * range]);
%!   end
%!   assert (isequal (f, pwPolyDensity ((spread - l) / w, 64) / w), true, num2str (i));
%!   assert (info.resolution, r);
%! end

%!test
%! ## What Resolution is for: normal quantiles rounded to whole units give a
%! ## comb of spikes, one per value; spread over their cells, a smooth
%! ## estimate close to the normal density.
%! p = ((1:2000)' - 0.5) / 2000;
%! data = round (50 + 10 * sqrt (2) * erfinv (2 * p - 1));
%! warning ('off', 'pwPolyDensityFit:tiedData', 'local');
%! [comb, xi] = pwPolyDensityFit (data, 'Support', [0 100]);
%! smooth = pwPolyDensityFit (data, 'Support', [0 100], 'Resolution', 1);
%! truth = exp (-((xi - 50) / 10) .^ 2 / 2) / (10 * sqrt (2 * pi));
%! assert (sum ((smooth - truth) .^ 2) < 0.05 * sum ((comb - truth) .^ 2));

%!warning id=pwPolyDensityFit:tiedData pwPolyDensityFit (round ((1:100) / 10));
%!warning <60 of 100 observations share their value> pwPolyDensityFit ([1:40, 41 + floor((0:59) / 2)]);
%!error id=pwPolyDensityFit:badResolution pwPolyDensityFit (1, 'Resolution', -1);
%!error id=pwPolyDensityFit:badResolution pwPolyDensityFit (1, 'Resolution', Inf);
%!error id=pwPolyDensityFit:badResolution pwPolyDensityFit (1, 'Resolution', NaN);
%!error id=pwPolyDensityFit:badResolution pwPolyDensityFit (1, 'Resolution', [1 2]);
%!test
%! ## The defaults: a plain estimate of one piece has no split point and is
%! ## kept; otherwise the mean of 48 fits (below 8192 observations) on
%! ## windows that move the split
%! ## points, each cut to the support. Cases: data, support, windows, the
%! ## first and the last window, why.
%! p = ((1:2000)' - 0.5) / 2000;
%! beta22 = zeros (2000, 1);
%! for i = 1:2000   # the Beta(2, 2) quantiles: 3 q^2 - 2 q^3 = p
%!   beta22(i) = fzero (@(q) 3 * q ^ 2 - 2 * q ^ 3 - p(i), [0 1]);
%! end
%! pos = [-log(1 - p(1:2:end)); 3 + 0.2 * sqrt(2) * erfinv(2 * p(2:4:end) - 1)];
%! bumps = [sqrt(2) * erfinv(2 * p(1:2:end) - 1); 4 + 0.5 * sqrt(2) * erfinv(2 * p(2:4:end) - 1)];
%! a = min (bumps);
%! r = max (bumps) - a;
%! t = 47 / 48;
%! cases = {
%!   beta22, 'unit',     1,  [0 1],  [0 1]                           % one cubic fits it
%!   bumps,  'auto',     48, [a - r * 0.02, max(bumps) + r * (0.02 + 0.3)], ...
%!                           [a - r * (0.02 + 0.3 * t), max(bumps) + r * (0.02 + 0.3 * (1 - t))]
%!   pos,    'positive', 48, [0, max(pos) + max(pos) * 0.02], ...
%!                           [0, max(pos) + max(pos) * (0.02 + 0.3 * t)]  % 0 stays the edge
%! };
%! for i = 1:rows (cases)
%!   [data, support, S, first, last] = cases{i, :};
%!   [f, xi, info, model] = pwPolyDensityFit (data, 'Support', support);
%!   assert (info.windows, S, support);
%!   assert (size (info.windowBounds), [S 2]);
%!   assert (info.windowBounds([1 end], :), [first; last], -4 * eps);
%!   assert (info.nBins, 2 ^ floor (log2 (numel (data))));
%!   if (S == 1)
%!     plain = pwPolyDensityFit (data, 'Support', support, 'Windows', 1);
%!     assert (isequal (f, plain));
%!   else
%!     text = pwPolyDensityModel ('fitwindows', sort (data), info.nBins, info.penalty, ...
%!                                info.maxPolyOrder, info.windowBounds(:, 1), ...
%!                                info.windowBounds(:, 2), info.support(1), info.support(2));
%!     assert (isequal (f, pwPolyDensityModel ('eval', text, 'pdf', xi)));
%!     assert (strcmp (model.text, text));
%!   end
%!   ## Every estimate integrates to 1 over its support.
%!   assert (pwPolyDensityEval (model, info.support(2), 'Function', 'cdf'), 1, 1e-13);
%! end

%!test
%! ## What the windows are for: on the quantiles of two normal bumps, a
%! ## perfectly smooth sample, the plain estimate jumps by 15 % of the peak
%! ## at a split point; the mean over windows has steps a fifth of that
%! ## and a fifth of the squared error.
%! p = ((1:2000)' - 0.5) / 2000;
%! data = [sqrt(2) * erfinv(2 * p(1:2:end) - 1); 4 + 0.5 * sqrt(2) * erfinv(2 * p(2:4:end) - 1)];
%! pts = linspace (-3, 6, 90001)';
%! plain = pwPolyDensityFit (data, pts, 'Windows', 1);
%! windowed = pwPolyDensityFit (data, pts);
%! phi = @(z) exp (-z .^ 2 / 2) / sqrt (2 * pi);
%! truth = phi (pts) * 2 / 3 + phi ((pts - 4) / 0.5) / 0.5 / 3;
%! step = @(f) max (abs (diff (f))) / max (f);
%! assert (step (plain) > 0.1);
%! assert (step (windowed) < 0.25 * step (plain));
%! assert (sum ((windowed - truth) .^ 2) < 0.3 * sum ((plain - truth) .^ 2));

%!test
%! ## Atoms: observations at a hard end of a given support are set apart;
%! ## the density is the rest's fit times the mass it holds, to the bit.
%! rest = -log (1 - mod ((1:70)' * 0.6180339887, 1));
%! x = [rest(1:35); zeros(30, 1); rest(36:end)];
%! [f, xi, info, model] = pwPolyDensityFit (x, 'Support', 'positive');
%! assert (info.atoms, [0 0.3]);
%! assert (model.atoms, [0 0.3]);
%! assert (info.nUsed, 100);
%! [fRest, xiRest] = pwPolyDensityFit (rest, 'Support', 'positive');
%! assert (isequal (xi, xiRest));
%! assert (isequal (f, (1 - 0.3) * fRest));
%! p = pwPolyDensityEval (model, [-1 0 info.support(2)], 'Function', 'cdf');
%! assert (p(1:2), [0 0.3]);
%! assert (p(3), 1, 1e-12);
%! q = pwPolyDensityEval (model, [0.1 0.3 0.3 + 1e-6], 'Function', 'icdf');
%! assert (q(1:2), [0 0]);
%! assert (q(3) > 0);
%! r = pwPolyDensityDraw (model, 2000, 5);
%! assert (abs (mean (r == 0) - 0.3) < 0.05);
%! ## 'none' keeps the zeros in the fit: the spike at 0.
%! [fAll, ~, infoAll] = pwPolyDensityFit (x, 'Support', 'positive', 'Atoms', 'none');
%! assert (size (infoAll.atoms), [0 2]);
%! assert (fAll(1) > 5 * f(1));

%!test
%! ## Which ends hold an atom: (data, support, expected rows [at mass], why).
%! inner = 0.05 + 0.9 * mod ((1:200)' * 0.6180339887, 1);
%! cases = {
%!   [zeros(4, 1); inner], 'unit', [0 4/204], 'four at 0 of 204';
%!   [zeros(4, 1); inner; ones(10, 1)], 'unit', [0 4/214; 1 10/214], 'both ends';
%!   [2 * ones(3, 1); 2 + inner], [2 4], [2 3/203], 'a given [lo hi]';
%!   [zeros(2, 1); inner], 'unit', zeros(0, 2), 'two are not enough';
%!   [zeros(3, 1); inner; inner; inner; inner; inner], 'unit', zeros(0, 2), 'three of 1003, under 1 %';
%!   [zeros(4, 1); inner], 'auto', zeros(0, 2), 'the auto support has no hard end';
%!   [zeros(4, 1); inner + 1], 'positive', [0 4/204], 'positive: at 0';
%!   [inner; 2 * ones(5, 1)], 'positive', zeros(0, 2), 'positive: the upper end is no hard end';
%!   [zeros(20, 1); 0.5], 'unit', zeros(0, 2), 'one observation would be left'};
%! for i = 1:rows (cases)
%!   [~, ~, info] = pwPolyDensityFit (cases{i, 1}, 'Support', cases{i, 2});
%!   assert (isequal (info.atoms, cases{i, 3}), cases{i, 4});
%! end
%!test
%! ## Heavy tails: Cauchy quantiles and one far observation, as a sample
%! ## of 4000 can have. One tree over the range puts the whole core into
%! ## one wide piece (a flat 3.2e-5); the core fitted apart resolves the peak.
%! p = mod ((1:3999)' * 0.6180339887, 1);
%! x = [tan(pi * (p - 0.5)); 3e5];
%! pts = [-2 -1 0 1 2];
%! truth = 1 ./ (pi * (1 + pts .^ 2));
%! [f, ~, info, model] = pwPolyDensityFit (x, pts);
%! s = sort (x);
%! r = s(3960) - s(41);
%! assert (info.core, [s(41) - 0.5 * r, s(3960) + 0.5 * r]);
%! assert (max (abs (f - truth) ./ truth) < 0.05);
%! assert (numel (model.components), info.windows + 1);
%! inCore = x >= info.core(1) & x <= info.core(2);
%! shares = [model.components.share];
%! assert (sum (shares(1:end-1)), nnz (inCore) / 4000, 1e-14);
%! assert (shares(end), nnz (!inCore) / 4000);
%! assert (pwPolyDensityEval (model, info.support(2), 'Function', 'cdf'), 1, 1e-12);
%! ## Without it the peak is lost in a piece as wide as the data.
%! [fNone, ~, infoNone] = pwPolyDensityFit (x, pts, 'Tails', 'none');
%! assert (isempty (infoNone.core));
%! assert (max (fNone) < 0.01 * truth(3));

%!test
%! ## Which data have a core fitted apart: (data, options, has a core, why).
%! p = mod ((1:4000)' * 0.6180339887, 1);
%! cauchy = tan (pi * (p - 0.5));
%! cases = {
%!   sqrt(2)*erfinv(2*p-1), {}, false, 'normal data: the range is 1.6 times the core';
%!   -log(1-p), {}, false, 'exponential data';
%!   cauchy(1:99), {}, false, 'fewer than 100 observations';
%!   cauchy, {'Tails', 'none'}, false, 'turned off';
%!   cauchy, {'Shifts', 2}, false, 'shifted estimates keep their scheme';
%!   abs(cauchy), {'Support', 'positive'}, false, 'only the automatic support';
%!   cauchy, {'Windows', 4}, true, 'a given number of windows is the core''s'};
%! for i = 1:rows (cases)
%!   [~, ~, info] = pwPolyDensityFit (cases{i, 1}, cases{i, 2}{:});
%!   assert (! isempty (info.core) == cases{i, 3}, cases{i, 4});
%! end
%!test
%! ## 'Penalty', 'cv': the first best candidate of the module's held-out
%! ## scores, then the default fit with that penalty, to the bit.
%! [f, xi, info] = pwPolyDensityFit (x, 'Penalty', 'cv');
%! s = sort (x);
%! N = numel (x);
%! candidates = [1/16 1/8 1/4 1/2 1 2 4] * (log (N) * 0.5);
%! L = info.support(1);
%! W = info.support(2) - L;
%! scores = pwPolyDensityModel ('cvscores', (s - L) / W, 256, 200, 5, candidates);
%! [~, best] = max (scores);
%! assert (isequal (info.crossValidation, [candidates(:), scores(:)]));
%! assert (info.penalty, candidates(best));
%! assert (isequal (f, pwPolyDensityFit (x, 'Penalty', candidates(best))));
%! [~, ~, small] = pwPolyDensityFit (x(1:9), 'Penalty', 'cv');
%! assert (size (small.crossValidation), [0 2]);
%! assert (small.penalty, log (9) * 0.5);
%!error id=pwPolyDensityFit:badPenalty pwPolyDensityFit (1:10, 'Penalty', 'aic');
%!error id=pwPolyDensityFit:badTails pwPolyDensityFit (1:10, 'Tails', 'heavy');
%!error id=pwPolyDensityFit:badAtoms pwPolyDensityFit (1:10, 'Atoms', 'some');
%!error <Atoms must be 'auto' or 'none'> pwPolyDensityFit (1:10, 'Atoms', 1);
%!error id=pwPolyDensityFit:badWindows pwPolyDensityFit (1, 'Windows', 0);
%!error id=pwPolyDensityFit:badWindows pwPolyDensityFit (1, 'Windows', 1.5);
%!error id=pwPolyDensityFit:badWindows pwPolyDensityFit (1, 'Windows', 1025);
%!error <Windows must be 'auto' or an integer from 1 to 1024> pwPolyDensityFit (1, 'Windows', 'many');
%!error id=pwPolyDensityFit:badBins pwPolyDensityFit (1, 'Bins', 0);
%!error id=pwPolyDensityFit:badBins pwPolyDensityFit (1, 'Bins', 2.5);
%!error <Shifts and Windows cannot both be above 1> pwPolyDensityFit (1:100, 'Shifts', 2, 'Windows', 4);
%!error <the fits take Bins = NumPoints> pwPolyDensityFit (1:100, 'Shifts', 2, 'Bins', 64);
%!warning <dropped 2 NaN value\(s\)> pwPolyDensityFit ([0.3 NaN 0.5 NaN 0.9]);
%!warning id=pwPolyDensityFit:numPointsRounded pwPolyDensityFit ([1 2 3], 'NumPoints', 100);
%!warning <rounded up to the power of two 128> pwPolyDensityFit ([1 2 3], 'NumPoints', 100);

%!error <x has 2 infinite value\(s\)> pwPolyDensityFit ([1 Inf 2 -Inf]);
%!error id=pwPolyDensityFit:infiniteData pwPolyDensityFit ([1 Inf NaN]);
%!error <no observations left after dropping NaN> pwPolyDensityFit ([]);
%!error id=pwPolyDensityFit:noData pwPolyDensityFit (NaN (3, 1));
%!error id=pwPolyDensityFit:badData pwPolyDensityFit (ones (3));
%!error id=pwPolyDensityFit:badData pwPolyDensityFit ([1 2i]);
%!error id=pwPolyDensityFit:badData pwPolyDensityFit ('abc');
%!error id=pwPolyDensityFit:badData pwPolyDensityFit ({1, 2});
%!error <3 observation\(s\) lie outside the support \[0, 1\]> pwPolyDensityFit ([-0.1 0.5 1.2 2], 'Support', 'unit');
%!error <1 observation\(s\) lie outside the support \[-1, 2.5\]> pwPolyDensityFit ([-1 2.5 2.6], 'Support', [-1 2.5]);
%!error <2 observation\(s\) lie outside the support \[0, Inf\]> pwPolyDensityFit ([-1 2 -3], 'Support', 'positive');
%!error id=pwPolyDensityFit:badSupport pwPolyDensityFit ([0 0], 'Support', 'positive');
%!error <the support must be two finite values lo < hi> pwPolyDensityFit (1, 'Support', [1 1]);
%!error id=pwPolyDensityFit:badSupport pwPolyDensityFit (1, 'Support', [2 0]);
%!error id=pwPolyDensityFit:badSupport pwPolyDensityFit (1, 'Support', [0 Inf]);
%!error id=pwPolyDensityFit:badSupport pwPolyDensityFit (1, 'Support', [NaN 3]);
%!error id=pwPolyDensityFit:badSupport pwPolyDensityFit (1, 'Support', [0 1 2]);
%!error id=pwPolyDensityFit:badSupport pwPolyDensityFit (1, 'Support', 'left');
%!error <wider than the largest double> pwPolyDensityFit ([-1e308 1e308]);
%!error <wider than the largest double> pwPolyDensityFit (1, 'Support', [-realmax realmax]);
%!error id=pwPolyDensityFit:badNumPoints pwPolyDensityFit (1, 'NumPoints', 0);
%!error id=pwPolyDensityFit:badNumPoints pwPolyDensityFit (1, 'NumPoints', 2.5);
%!error id=pwPolyDensityFit:badNumPoints pwPolyDensityFit (1, 'NumPoints', NaN);
%!error id=pwPolyDensityFit:badNumPoints pwPolyDensityFit (1, 'NumPoints', []);
%!error id=pwPolyDensityFit:badNumPoints pwPolyDensityFit (1, 'NumPoints', 2^31);
%!error id=pwPolyDensityFit:badPenalty pwPolyDensityFit (1, 'Penalty', -1);
%!error id=pwPolyDensityFit:badPenalty pwPolyDensityFit (1, 'Penalty', NaN);
%!error id=pwPolyDensityFit:badPenalty pwPolyDensityFit (1, 'Penalty', [1 2]);
%!error id=pwPolyDensityFit:badMaxPolyOrder pwPolyDensityFit (1, 'MaxPolyOrder', 0);
%!error id=pwPolyDensityFit:badMaxPolyOrder pwPolyDensityFit (1, 'MaxPolyOrder', 2.5);
%!error <Shifts must be an integer from 1 to 64> pwPolyDensityFit (1, 'Shifts', 65);
%!error id=pwPolyDensityFit:badShifts pwPolyDensityFit (1, 'Shifts', 0);
%!error id=pwPolyDensityFit:badShifts pwPolyDensityFit (1, 'Shifts', 1.5);
%!error <from 1 to 1> pwPolyDensityFit (1, 'Shifts', 2, 'NumPoints', 8);
%!error id=pwPolyDensityFit:badOption pwPolyDensityFit (1, 'Bandwidth', 2);
%!error id=pwPolyDensityFit:badOption pwPolyDensityFit (1, 'Support');
%!error id=pwPolyDensityFit:badOption pwPolyDensityFit (1, 3, 4);

%!demo
%! ## A two-bump sample in its own units, with the estimate's rug.
%! x = [randn(700, 1); 4 + 0.5 * randn(300, 1)];
%! pwPolyDensityFit (x);
%! title ('pwPolyDensityFit of 1000 observations of a two-bump mixture');

%!demo
%! ## Data with a hard edge at 0: 'positive' keeps the edge.
%! x = -log (rand (2000, 1));
%! [f, xi] = pwPolyDensityFit (x, 'Support', 'positive');
%! plot (xi, f, xi, exp (-xi), '--');
%! legend ('pwPolyDensityFit', 'Exp(1)');

%!demo
%! ## Windows: the plain estimate can step at its split points; the default,
%! ## the mean over 48 windows, smooths them out.
%! x = randn (1000, 1);
%! [f1, xi] = pwPolyDensityFit (x, 'Windows', 1);
%! f16 = pwPolyDensityFit (x);
%! plot (xi, f1, xi, f16, xi, exp (-xi .^ 2 / 2) / sqrt (2 * pi), 'k--');
%! legend ('one window (the plain estimate)', 'the default (48 windows)', 'N(0, 1)');
