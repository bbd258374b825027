function f = pwPolyDensityEval(model, pts, varargin)
%PWPOLYDENSITYEVAL  Evaluate a fitted density model at points.
%   F = PWPOLYDENSITYEVAL(MODEL, PTS)
%   F = PWPOLYDENSITYEVAL(MODEL, PTS, 'Function', NAME)
%
%   Gives the density of MODEL (the fourth output of pwPolyDensityFit, or
%   pwPolyDensityLoad's) at the points PTS, any real numeric array, in the
%   units of the data; F has the size of PTS. Every number comes from the
%   compiled model (pwPolyDensityModel), so F has the same bits as the C
%   library, the Python package and the command-line tool give for the
%   same model.
%
%   'Function' NAME (case-insensitive):
%     'pdf'        the density (default); 0 outside the support [LO, HI]
%     'cdf'        the integral of the density from LO to PTS
%     'survivor'   the integral from PTS to HI, summed from the upper end
%                  (more accurate than 1 - cdf in the upper tail)
%     'icdf'       the quantile: the smallest x with cdf(x) >= PTS; PTS are
%                  probabilities, outside [0, 1] they give NaN; 0 gives LO
%                  and 1 the point where the cdf reaches 1 (at most HI)
%     'cumhazard'  -log(survivor)
%     'logpdf'     log of the density (-Inf where it is 0)
%     'isf'        the upper quantile: the smallest x with survivor(x) <= PTS
%   A NaN point gives NaN.
%
%   Errors, by identifier: pwPolyDensityEval:badCall (fewer than two
%   inputs), pwPolyDensityEval:badModel (MODEL is neither a
%   model struct nor a model's text), pwPolyDensityEval:badPoints (PTS is
%   not a real numeric array), pwPolyDensityEval:badFunction (an unknown
%   NAME), pwPolyDensityEval:badOption (an unknown option, or not in pairs),
%   and the module's pwPolyDensityModel:malformedModel for a text that is
%   not a model.
%
%   Example:
%
%     [~, ~, ~, model] = pwPolyDensityFit(randn(1000, 1));
%     f = pwPolyDensityEval(model, linspace(-3, 3, 61));
%     q = pwPolyDensityEval(model, [0.05 0.5 0.95], 'Function', 'icdf');
%
%   See also pwPolyDensityFit, pwPolyDensityDraw, pwPolyDensityToPP,
%   pwPolyDensityModel.

  if nargin < 2
    error('pwPolyDensityEval:badCall', 'pwPolyDensityEval needs a model and points: pwPolyDensityEval(model, pts)');
  end
  text = textOfModel(model, 'pwPolyDensityEval');
  pts = pointsOf(pts, 'pwPolyDensityEval');
  which = 'pdf';
  if mod(numel(varargin), 2) ~= 0
    error('pwPolyDensityEval:badOption', 'options must come in Name, Value pairs');
  end
  for i = 1:2:numel(varargin)
    name = varargin{i};
    if isa(name, 'string') && isscalar(name)
      name = char(name);
    end
    if ~ischar(name) || ~strcmpi(name, 'Function')
      error('pwPolyDensityEval:badOption', 'the only option is ''Function''');
    end
    which = functionNamed(varargin{i+1}, 'pwPolyDensityEval');
  end
  f = reshape(pwPolyDensityModel('eval', text, which, pts), size(pts));
end

%!shared model, x
%! x = 2 + sqrt (2) * erfinv (2 * mod ((1:400)' * 0.6180339887, 1) - 1);
%! [~, ~, ~, model] = pwPolyDensityFit (x);

%!test
%! ## The shape of the points is kept; every function comes from the module.
%! pts = reshape (linspace (-1, 5, 24), 2, 3, 4);
%! f = pwPolyDensityEval (model, pts);
%! assert (size (f), [2 3 4]);
%! assert (isequal (f(:), pwPolyDensityModel ('eval', model.text, 'pdf', pts(:))));
%! assert (isequal (pwPolyDensityEval (model, single ([1 2])), pwPolyDensityEval (model, [1 2])));
%! assert (isequal (pwPolyDensityEval (model.text, 2), pwPolyDensityEval (model, 2)));

%!error id=pwPolyDensityEval:badOption pwPolyDensityEval (model, 1, 'Function');
%!error id=pwPolyDensityEval:badOption pwPolyDensityEval (model, 1, 'Kind', 'pdf');
