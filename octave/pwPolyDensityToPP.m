function pp = pwPolyDensityToPP(model)
%PWPOLYDENSITYTOPP  A fitted density model as a piecewise polynomial for ppval.
%   PP = PWPOLYDENSITYTOPP(MODEL)
%
%   Converts the density of MODEL (the fourth output of pwPolyDensityFit, or
%   pwPolyDensityLoad's) into the piecewise polynomial form of mkpp, so that
%   ppval(PP, X) gives the density at X in the units of the data, and the
%   functions of that form (ppval, ppder, ppint, unmkpp) apply. Each piece's
%   Chebyshev series is converted to the coefficients of powers of
%   (X - BREAK), the piece's left end, and scaled to the data's units.
%
%   With Shifts S > 1 the model is the mean of S components whose pieces
%   are shifted against each other; PP then has the breaks of all of them
%   (each component's ends, moved by its shift and wrapped around [LO, HI])
%   and on each interval the mean of the S polynomials there. A model of
%   windows (the default of pwPolyDensityFit where the plain estimate has
%   more than one piece) has the breaks of all its windows inside [LO, HI],
%   and on each interval the weighted mean of the polynomials of the windows
%   that hold it; a mixture (the core and tails of heavy-tailed data, see
%   pwPolyDensityFit's 'Tails') weights each window's polynomial by its
%   share. A model with atoms (point masses at the support's ends,
%   MODEL.atoms) has a density that is the components' scaled by the mass
%   the atoms leave, 1 - sum(MODEL.atoms(:, 2)); PP is that density, and the
%   atoms, which have no density value, are not in it.
%
%   Accuracy. The conversion is exact in theory but not in doubles: the
%   powers of X - BREAK of a high order need large coefficients that cancel,
%   so rounding grows with the order. Measured against the model's own
%   density (pwPolyDensityEval) inside the pieces of 600 fitted models, the
%   largest error relative to the density's peak is below 1e-13 up to order
%   7 and below 1e-11 up to order 10 (the order is the number of
%   coefficients, the degree plus 1); from order 11 it passes 1e-10 (1e-10
%   at 11, 1e-8 at 14, 1e-6 at 17). A model with a piece above order 10
%   gives the warning pwPolyDensityToPP:inaccurate; fit with 'MaxPolyOrder',
%   10 for a PP of full accuracy, or evaluate with pwPolyDensityEval, which
%   sums the series themselves.
%
%   ppval extrapolates the end pieces outside [LO, HI], where the model's
%   density is 0. At a break ppval takes the piece to its right, as the
%   model does; a point that rounds to a break in one of the two units (X,
%   or the unit position (X - LO) / (HI - LO) the model reads) can get the
%   piece on the other side.
%
%   Errors, by identifier: pwPolyDensityToPP:badCall (no input),
%   pwPolyDensityToPP:badModel, and the module's
%   pwPolyDensityModel:malformedModel for a text that is not a model.
%
%   Example:
%
%     [~, ~, ~, model] = pwPolyDensityFit(randn(1000, 1), 'MaxPolyOrder', 10);
%     pp = pwPolyDensityToPP(model);
%     xi = linspace(model.support(1), model.support(2), 200);
%     plot(xi, ppval(pp, xi), xi, pwPolyDensityEval(model, xi), '--')
%
%   See also pwPolyDensityFit, pwPolyDensityEval, mkpp, ppval.

  % The highest order whose conversion stays within 1e-10 of the peak (as
  % measured; the test of this function checks it).
  if nargin < 1
    error('pwPolyDensityToPP:badCall', 'pwPolyDensityToPP needs a model: pwPolyDensityToPP(model)');
  end
  accurateOrder = 10;
  text = textOfModel(model, 'pwPolyDensityToPP');
  [pieces, coefficients, info, shifts, windows, atoms] = pwPolyDensityModel('pieces', text);
  lo = info(1);
  hi = info(2);
  width = hi - lo;
  S = info(7);
  if max(pieces(:, 4)) > accurateOrder
    warning('pwPolyDensityToPP:inaccurate', ...
            ['a piece of order %d: ppval is accurate to about 1e-10 of the peak only up to ' ...
             'order %d'], max(pieces(:, 4)), accurateOrder);
  end
  first = cumsum([1; pieces(:, 4)]);
  % Windows of their own, or a mixture's unequal shares (column 4).
  if any(windows(:, 1) ~= lo | windows(:, 2) ~= hi) || any(windows(:, 4) ~= windows(1, 4))
    pp = atomsShare(windowedPP(pieces, coefficients, first, windows, lo, hi, S), atoms);
    return;
  end

  % The breaks in unit positions: each component's ends moved back by its
  % shift, wrapped into [0, 1].
  ends = [0; 1];
  for k = 1:S
    idx = find(pieces(:, 1) == k);
    moved = pieces(idx, 2) - shifts(k);
    moved(moved < 0) = moved(moved < 0) + 1;
    ends = [ends; moved]; %#ok<AGROW>
  end
  unitBreaks = unique(ends)';
  nIntervals = numel(unitBreaks) - 1;
  degree = max(pieces(:, 4)) - 1;
  coefs = zeros(nIntervals, degree + 1);
  for j = 1:nIntervals
    a = unitBreaks(j);
    middle = (a + unitBreaks(j + 1)) / 2;
    sum = zeros(1, degree + 1);
    for k = 1:S
      idx = find(pieces(:, 1) == k);
      % The component is read at u + shift, less 1 when that reaches 1.
      v = middle + shifts(k);
      offset = shifts(k) - (v >= 1);
      v = v - (v >= 1);
      i = idx(find(pieces(idx, 2) <= v, 1, 'last'));
      left = pieces(i, 2);
      right = pieces(i, 3);
      c = coefficients(first(i):first(i + 1) - 1);
      % s = 2 (v - left) / (right - left) - 1 with v = a + offset + t / width.
      alpha = 2 / ((right - left) * width);
      s0 = 2 * (a + offset - left) / (right - left) - 1;
      p = composed(monomialOf(c), alpha, s0) * pieces(i, 5);
      sum(end - numel(p) + 1:end) = sum(end - numel(p) + 1:end) + p;
    end
    coefs(j, :) = sum / S / width;
  end
  pp = atomsShare(mkpp(unitToData(unitBreaks, lo, hi), coefs), atoms);
end

function pp = atomsShare(pp, atoms)
  % Atoms (rows [at mass]) hold their mass apart: the density is the
  % components' scaled by the rest; a point mass has no piece of its own.
  if isempty(atoms)
    return;
  end
  total = 0;
  for k = 1:rows(atoms)
    total = total + atoms(k, 2);
  end
  [breaks, coefs] = unmkpp(pp);
  pp = mkpp(breaks, coefs * (1 - total));
end

function pp = windowedPP(pieces, coefficients, first, windows, lo, hi, S)
  % Each component on its own window [windowLo, windowHi], cut to [lo, hi]
  % and weighted: the breaks in data units are every component's ends
  % inside the support, and on each interval the polynomials of the
  % components whose window holds it are summed with their weights and
  % shares (1/S each unless the model is a mixture).
  ends = [lo; hi];
  for k = 1:S
    idx = find(pieces(:, 1) == k);
    % Each piece's left end, and the window's upper end.
    at = [unitToData(pieces(idx, 2), windows(k, 1), windows(k, 2)); windows(k, 2)];
    ends = [ends; at(at > lo & at < hi)]; %#ok<AGROW>
  end
  breaks = unique(ends)';
  nIntervals = numel(breaks) - 1;
  degree = max(pieces(:, 4)) - 1;
  coefs = zeros(nIntervals, degree + 1);
  for j = 1:nIntervals
    a = breaks(j);
    middle = (a + breaks(j + 1)) / 2;
    sum = zeros(1, degree + 1);
    for k = 1:S
      windowLo = windows(k, 1);
      windowWidth = windows(k, 2) - windowLo;
      v = (middle - windowLo) / windowWidth;
      if v < 0 || v > 1
        continue;
      end
      idx = find(pieces(:, 1) == k);
      i = idx(find(pieces(idx, 2) <= v, 1, 'last'));
      left = pieces(i, 2);
      right = pieces(i, 3);
      c = coefficients(first(i):first(i + 1) - 1);
      % s = 2 (v - left) / (right - left) - 1 with v = (a + t - windowLo) / windowWidth.
      alpha = 2 / ((right - left) * windowWidth);
      s0 = 2 * ((a - windowLo) / windowWidth - left) / (right - left) - 1;
      p = composed(monomialOf(c), alpha, s0) * (pieces(i, 5) * windows(k, 3) / windowWidth) ...
          * windows(k, 4);
      sum(end - numel(p) + 1:end) = sum(end - numel(p) + 1:end) + p;
    end
    coefs(j, :) = sum;
  end
  pp = mkpp(breaks, coefs);
end

function m = monomialOf(c)
  % The Chebyshev series sum c(k) T_(k-1)(s) as powers of s, highest first.
  n = numel(c);
  m = zeros(1, n);
  previous = 1;             % T_0
  current = [1 0];          % T_1
  m(end) = c(1);
  if n > 1
    m(end-1:end) = m(end-1:end) + c(2) * current;
  end
  for k = 3:n
    next = 2 * [current 0] - [0 0 previous];
    m(end - k + 1:end) = m(end - k + 1:end) + c(k) * next;
    previous = current;
    current = next;
  end
end

function q = composed(m, alpha, s0)
  % The polynomial m(s) (powers highest first) at s = alpha * t + s0, as
  % powers of t, by Horner's rule.
  q = m(1);
  for j = 2:numel(m)
    q = conv(q, [alpha s0]);
    q(end) = q(end) + m(j);
  end
end
