function x = pwPolyDensityDraw(model, n, seed)
%PWPOLYDENSITYDRAW  Random draws from a fitted density model.
%   X = PWPOLYDENSITYDRAW(MODEL, N, SEED)
%   X = PWPOLYDENSITYDRAW(MODEL, N)
%
%   Draws from the density of MODEL (the fourth output of pwPolyDensityFit,
%   or pwPolyDensityLoad's) by inverse transform: each draw is the model's
%   quantile of the next uniform value of the generator xoshiro256**, seeded
%   through SplitMix64 with SEED. The same SEED gives the same draws, to the
%   bit, on every build and from every front end (C, Python, the tool).
%
%     N     how many: a count (X is then N-by-1) or a size vector such as
%           [R C] (X is then R-by-C), of whole numbers >= 0.
%     SEED  a whole number from 0 to 2^53. Without it, a seed is taken from
%           Octave's (MATLAB's) own generator, rand: the draws then follow
%           its state, for example rand('seed', ...) or rng(...).
%
%   Errors, by identifier: pwPolyDensityDraw:badCall (fewer than two
%   inputs), pwPolyDensityDraw:badModel, pwPolyDensityDraw:badSize
%   (N is not a count or a size vector), pwPolyDensityDraw:badSeed, and the
%   module's pwPolyDensityModel:malformedModel for a text that is not a model.
%
%   Example:
%
%     [~, ~, ~, model] = pwPolyDensityFit(randn(1000, 1));
%     x = pwPolyDensityDraw(model, 5000, 42);
%     hist(x, 50)
%
%   See also pwPolyDensityFit, pwPolyDensityEval, pwPolyDensityModel.

  if nargin < 2
    error('pwPolyDensityDraw:badCall', 'pwPolyDensityDraw needs a model and a count: pwPolyDensityDraw(model, n)');
  end
  text = textOfModel(model, 'pwPolyDensityDraw');
  if ~(isnumeric(n) && isreal(n) && isvector(n) && ~isempty(n) && ...
       all(n >= 0 & n == fix(n) & n <= 2147483647))
    error('pwPolyDensityDraw:badSize', 'n must be a count or a size vector of whole numbers >= 0');
  end
  sizes = double(n(:)');
  if isscalar(sizes)
    sizes = [sizes 1];
  end
  count = prod(sizes);
  if count > 2147483647
    error('pwPolyDensityDraw:badSize', 'n asks for more than 2147483647 draws');
  end
  if nargin < 3
    seed = floor(rand() * 2^53);
  end
  if ~(isnumeric(seed) && isreal(seed) && isscalar(seed) && seed >= 0 && ...
       seed == fix(seed) && seed <= 2^53)
    error('pwPolyDensityDraw:badSeed', 'seed must be a whole number from 0 to 2^53');
  end
  x = reshape(pwPolyDensityModel('draw', text, count, double(seed)), sizes);
end

%!shared model
%! [~, ~, ~, model] = pwPolyDensityFit (mod ((1:300)' * 0.6180339887, 1) .^ 2);

%!test
%! ## Sizes, and draws that lie in the support.
%! assert (size (pwPolyDensityDraw (model, 7, 1)), [7 1]);
%! assert (size (pwPolyDensityDraw (model, [2 3], 1)), [2 3]);
%! assert (size (pwPolyDensityDraw (model, 0, 1)), [0 1]);
%! x = pwPolyDensityDraw (model, 1000, 5);
%! assert (all (x >= model.support(1) & x <= model.support(2)));
%! assert (isequal (pwPolyDensityDraw (model, [2 3], 9)(:), pwPolyDensityDraw (model, 6, 9)));

%!error id=pwPolyDensityDraw:badSize pwPolyDensityDraw (model, -1, 1);
%!error id=pwPolyDensityDraw:badSize pwPolyDensityDraw (model, 2.5, 1);
%!error id=pwPolyDensityDraw:badSize pwPolyDensityDraw (model, [], 1);
%!error id=pwPolyDensityDraw:badSeed pwPolyDensityDraw (model, 3, -1);
%!error id=pwPolyDensityDraw:badSeed pwPolyDensityDraw (model, 3, 0.5);
%!error id=pwPolyDensityDraw:badSeed pwPolyDensityDraw (model, 3, 2^53 + 2);
