% The fitted-density model in Octave: pwPolyDensityFit's points, 'Function'
% and model output, pwPolyDensityEval, Draw, Save, Load and ToPP, against
% the module pwPolyDensity's grid, the C library's answer (the command-line
% tool, on a saved model) and each other. Every check fails through assert
% or error.
1;

function expect_error_id (call, id, why)
  try
    call ();
  catch err
    if (! strcmp (err.identifier, id))
      error ('%s: expected the error %s, got %s: %s', why, id, err.identifier, err.message);
    end
    return;
  end
  error ('%s: expected the error %s, but the call succeeded', why, id);
end

function model = fitted_model (x, N)
  [~, ~, ~, model] = pwPolyDensityFit (x, 'NumPoints', N);
end

function values = reference_model (file, varargin)
  % The C library's answer: tests/octave/reference_model.c.
  program = getenv ('PWPOLY_REFERENCE_MODEL');
  if (isempty (program))
    error ('PWPOLY_REFERENCE_MODEL is not set (run this test through ctest)');
  end
  if (ischar (varargin{1}))
    command = sprintf ('"%s" "%s" draw %d %d', program, file, varargin{2}, varargin{3});
  else
    points = [tempname() '.bin'];
    cleanup = onCleanup (@() unlink (points));
    fid = fopen (points, 'wb');
    fwrite (fid, varargin{2}, 'double', 0, 'native');
    fclose (fid);
    command = sprintf ('"%s" "%s" %d "%s"', program, file, varargin{1}, points);
  end
  [status, text] = system (command);
  if (status != 0)
    error ('reference program failed (%d): %s', status, text);
  end
  values = hex2num (char (strsplit (strtrim (text), "\n")'));
end

functionNames = {'pdf', 'logpdf', 'cdf', 'sf', 'cumhazard', 'ppf', 'isf'};

% A smooth sample in [0, 1] (density 3 x^2) and one in its own units.
u = sort (park_miller_uniform (600, 4711) .^ (1/3));
x = 3 + 20 * sqrt (2) * erfinv (2 * mod ((1:400)' * 0.6180339887, 1) - 1);

%% The model's density at the grid has the grid output's bits (support
%% 'unit', Shifts 1, NumPoints a power of two): the two come from different
%% modules, one through pwPolyDensity, one through the model.
for N = [64 512 1024]
  [f, xi, ~, model] = pwPolyDensityFit (u, 'Support', 'unit', 'NumPoints', N, ...
                                     'Windows', 1, 'Bins', N);
  expect_same_bits (pwPolyDensityEval (model, xi), f, sprintf ('model pdf at the grid, N = %d', N));
  expect_same_bits (f, pwPolyDensity (u, N), sprintf ('the grid is the module''s, N = %d', N));
end

%% Points: the model at the user's points, in their shape; a numeric second
%% input is points, text is an option name.
[~, ~, info, model] = pwPolyDensityFit (x);
pts = reshape (linspace (-70, 70, 30), 5, 6);
[f, xi, info2] = pwPolyDensityFit (x, pts);
expect_same_bits (f, pwPolyDensityEval (model, pts), 'pdf at points');
expect_same_bits (xi, pts, 'xi are the points');
expect_equal (info2, info, 'info does not depend on the points');
expect_equal (f(pts < model.support(1) | pts > model.support(2)), ...
              zeros (sum (pts(:) < model.support(1) | pts(:) > model.support(2)), 1), ...
              'the density is 0 outside the support');
expect_same_bits (pwPolyDensityFit (x, int8 ([-5 0 5])), pwPolyDensityFit (x, [-5 0 5]), ...
                  'integer points are taken as doubles');
expect_same_bits (pwPolyDensityFit (x, [], 'NumPoints', 64), zeros (0, 0), 'no points, no values');

%% Each 'Function', against the module's functions and the relations
%% between them: name (any case), module name, why.
functions = {
  'pdf',       'pdf',       'the density'
  'CDF',       'cdf',       'names are case-insensitive'
  'survivor',  'sf',        'the survivor is the module''s sf'
  'cumhazard', 'cumhazard', '-log(survivor)'
  'logpdf',    'logpdf',    'log of the density'
  'icdf',      'ppf',       'the quantile'
  'isf',       'isf',       'the upper quantile'
};
probabilities = [0 0.01 0.25 0.5 0.75 0.99 1];
for k = 1:rows (functions)
  [name, which, why] = functions{k, :};
  if (any (strcmp (which, {'ppf', 'isf'})))
    at = probabilities;
  else
    at = [-100 -20 0 3 17 100];
  end
  expected = reshape (pwPolyDensityModel ('eval', model.text, which, at(:)), size (at));
  expect_same_bits (pwPolyDensityFit (x, at, 'Function', name), expected, [name ': ' why]);
  expect_same_bits (pwPolyDensityEval (model, at, 'Function', name), expected, [name ' (Eval): ' why]);
end
c = pwPolyDensityEval (model, pts, 'Function', 'cdf');
s = pwPolyDensityEval (model, pts, 'Function', 'survivor');
assert (max (abs (c(:) + s(:) - 1)) < 1e-12, 'cdf + survivor is not 1');
assert (max (abs (pwPolyDensityEval (model, pts, 'Function', 'cumhazard')(:) + log (s(:)))) < 1e-12, ...
        'cumhazard is not -log(survivor)');
q = pwPolyDensityEval (model, [0.1 0.5 0.9], 'Function', 'icdf');
assert (max (abs (pwPolyDensityEval (model, q, 'Function', 'cdf') - [0.1 0.5 0.9])) < 1e-12, ...
        'the cdf of the quantile is not the probability');
ends = pwPolyDensityEval (model, [0 1], 'Function', 'icdf');
expect_equal (ends(1), model.support(1), 'the quantile 0 is the lower end');
assert (ends(2) <= model.support(2) && pwPolyDensityEval (model, ends(2), 'Function', 'cdf') == 1, ...
        'the quantile 1 is where the cdf reaches 1');
assert (all (isnan (pwPolyDensityEval (model, [-0.5 1.5 NaN], 'Function', 'icdf'))), ...
        'probabilities outside [0, 1] and NaN give NaN');
% Without points: the grid for the density functions, probabilities for icdf.
[c, xi] = pwPolyDensityFit (x, 'Function', 'cdf', 'NumPoints', 64);
expect_same_bits (c, pwPolyDensityEval (fitted_model (x, 64), xi, 'Function', 'cdf'), ...
                  'cdf at the grid');
[q, p] = pwPolyDensityFit (x, 'Function', 'icdf', 'NumPoints', 64);
expect_same_bits (p, ((1:64)' - 0.5) / 64, 'icdf without points: the probabilities');
assert (all (diff (q) > 0), 'the quantiles increase');

%% Shifts: the model is the mean of S components, and its density at the
%% grid is the grid output up to rounding.
[f8, xi8, ~, model8] = pwPolyDensityFit (x, 'Shifts', 8);
expect_equal (model8.shifts, 8, 'the model has 8 components');
expect_equal (numel (model8.components), 8, 'one entry per component');
expect_equal ([model8.components.shift], (floor ((0:7) * 64 / 8)) / 512, 'the shifts m_k / N');
assert (max (abs (pwPolyDensityEval (model8, xi8) - f8)) < 1e-12 * max (f8), ...
        'the 8-component model differs from the mean of shifted grids');

%% The model struct: fields read from the text; the text is what counts.
expect_equal (model.support, info.support, 'support');
expect_equal ([model.nData, model.nBins, model.penalty, model.maxPolyOrder, model.shifts], ...
              [info.nUsed, info.nBins, info.penalty, info.maxPolyOrder, 1], 'fit parameters');
expect_equal (numel (model.breaks), numel (model.orders) + 1, 'one more break than pieces');
expect_equal (cellfun (@numel, model.coefficients), model.orders, 'orders count the coefficients');
expect_equal (model.breaks([1 end]), model.support, 'the pieces cover the support');
tampered = model;
tampered.support = [0 1];
tampered.coefficients = {};
expect_same_bits (pwPolyDensityEval (tampered, pts), pwPolyDensityEval (model, pts), ...
                  'fields other than text change nothing');

%% Save and load: the file holds the text byte for byte, and the reloaded
%% model gives the same bits; the command-line tool reads the same file and
%% gives the same density.
file = [tempname() '.pwpoly'];
cleanup = onCleanup (@() unlink (file));
pwPolyDensitySave (model8, file);
fid = fopen (file, 'r');
saved = fread (fid, Inf, 'uint8=>char')';
fclose (fid);
expect_equal (saved, model8.text, 'the file is the model''s text');
loaded = pwPolyDensityLoad (file);
expect_equal (loaded, model8, 'the reloaded model struct');
for name = {'pdf', 'cdf', 'survivor', 'icdf'}
  at = pts;
  if (strcmp (name{1}, 'icdf'))
    at = linspace (0, 1, 30);
  end
  expect_same_bits (pwPolyDensityEval (loaded, at, 'Function', name{1}), ...
                    pwPolyDensityEval (model8, at, 'Function', name{1}), ['reloaded ' name{1}]);
end
% The C library (libpwpolydensity.so) on the saved file: the same bits.
for k = 0:6
  at = pts(:);
  if (k >= 5)
    at = linspace (0, 1, 30)';
  end
  expect_same_bits (pwPolyDensityModel ('eval', loaded.text, functionNames{k + 1}, at), ...
                    reference_model (file, k, at), ['the C library''s ' functionNames{k + 1}]);
end
expect_same_bits (pwPolyDensityDraw (loaded, 50, 2^53), reference_model (file, 'draw', 50, 2^53), ...
                  'the C library''s draws');

%% Draws: the same seed gives the same draws, another seed others; draws
%% follow the model (their empirical cdf is close to its cdf).
a = pwPolyDensityDraw (model, 2000, 12345);
expect_same_bits (pwPolyDensityDraw (model, 2000, 12345), a, 'the same seed, the same draws');
expect_same_bits (pwPolyDensityDraw (loaded, 10, 3), pwPolyDensityDraw (model8, 10, 3), ...
                  'the reloaded model draws the same');
expect_same_bits (a, pwPolyDensityModel ('draw', model.text, 2000, 12345), 'draws are the module''s');
assert (! isequal (pwPolyDensityDraw (model, 20, 1), pwPolyDensityDraw (model, 20, 2)), ...
        'another seed gives the same draws');
sorted = sort (a);
gap = max (abs (pwPolyDensityEval (model, sorted, 'Function', 'cdf') - ((1:2000)' - 0.5) / 2000));
assert (gap < 0.04, sprintf ('the draws do not follow the model (Kolmogorov distance %g)', gap));
rand ('seed', 7);
b = pwPolyDensityDraw (model, 5);
rand ('seed', 7);
expect_same_bits (pwPolyDensityDraw (model, 5), b, 'without a seed, the draws follow rand''s state');

%% ppval: within 1e-10 of the peak inside the pieces up to order 10, and a
%% warning above it.
p = ((1:20000)' - 0.5) / 20000;
samples = {sqrt(2) * erfinv(2 * p - 1), -log(1 - p), p .^ 2};
for k = 1:numel (samples)
  for S = [1 4]
    % Plain and shifted estimates, and the mean over 4 windows.
    [~, ~, ~, m] = pwPolyDensityFit (samples{k}, 'MaxPolyOrder', 10, 'Penalty', 0.1, ...
                                     'NumPoints', 64, 'Shifts', S);
    [~, ~, ~, mw] = pwPolyDensityFit (samples{k}, 'MaxPolyOrder', 10, 'Penalty', 0.1, ...
                                      'NumPoints', 64, 'Windows', S);
    ppw = pwPolyDensityToPP (mw);
    b = ppw.breaks;
    t = (b(1:end-1)' + diff (b)' * (0.005:0.01:0.995))';
    f = pwPolyDensityEval (mw, t(:));
    err = max (abs (ppval (ppw, t(:)) - f)) / max (f);
    assert (err < 1e-10, sprintf ('sample %d, %d windows: ppval is off by %g of the peak', k, S, err));
    pp = pwPolyDensityToPP (m);
    b = pp.breaks;
    t = (b(1:end-1)' + diff (b)' * (0.005:0.01:0.995))';
    f = pwPolyDensityEval (m, t(:));
    err = max (abs (ppval (pp, t(:)) - f)) / max (f);
    assert (err < 1e-10, sprintf ('sample %d, %d shifts: ppval is off by %g of the peak', k, S, err));
  end
end
% A mixture (the core and the tails of Cauchy quantiles) and a model with
% an atom (a fifth of the observations at 0 on 'positive').
[~, ~, info, mm] = pwPolyDensityFit (tan (pi * (p - 0.5)), 'MaxPolyOrder', 10, 'Penalty', 0.1);
assert (! isempty (info.core), 'the heavy-tailed fixture has no core');
[~, ~, info, ma] = pwPolyDensityFit ([zeros(5000, 1); samples{2}], 'Support', 'positive', ...
                                     'MaxPolyOrder', 10, 'Penalty', 0.1);
assert (isequal (info.atoms, [0 0.2]), 'the atom fixture has no atom');
models = {mm, ma};
for k = 1:2
  pp = pwPolyDensityToPP (models{k});
  b = pp.breaks;
  t = (b(1:end-1)' + diff (b)' * (0.005:0.01:0.995))';
  f = pwPolyDensityEval (models{k}, t(:));
  err = max (abs (ppval (pp, t(:)) - f)) / max (f);
  assert (err < 1e-10, sprintf ('model %d: ppval is off by %g of the peak', k, err));
end
[~, ~, ~, m] = pwPolyDensityFit (samples{1}, 'MaxPolyOrder', 24, 'Penalty', 0.1, 'NumPoints', 64, ...
                                 'Windows', 1);
assert (max (m.orders) > 10, 'the fixture has no piece above order 10');
warning ('error', 'pwPolyDensityToPP:inaccurate', 'local');
expect_error_id (@() pwPolyDensityToPP (m), 'pwPolyDensityToPP:inaccurate', 'a piece above order 10 warns');

%% Errors: call, identifier, why.
badText = strrep (model.text, 'piece', 'peace');
numbersFile = [tempname() '.txt'];
cleanupNumbers = onCleanup (@() unlink (numbersFile));
fid = fopen (numbersFile, 'w');
fprintf (fid, '%.17g\n', x);
fclose (fid);
cases = {
  @() pwPolyDensityFit (),                               'pwPolyDensityFit:badCall',     'no data'
  @() pwPolyDensityEval (model),                         'pwPolyDensityEval:badCall',    'no points'
  @() pwPolyDensityDraw (model),                         'pwPolyDensityDraw:badCall',    'no count'
  @() pwPolyDensitySave (model),                         'pwPolyDensitySave:badCall',    'no file'
  @() pwPolyDensityLoad (),                              'pwPolyDensityLoad:badCall',    'no file to load'
  @() pwPolyDensityToPP (),                              'pwPolyDensityToPP:badCall',    'no model to convert'
  @() pwPolyDensityFit ([0 5e-324]),                     'pwPolyDensityFit:badSupport',  'a support narrower than the smallest normal double'
  @() pwPolyDensityFit (x, {1, 2}),                      'pwPolyDensityFit:badOption',   'a cell is neither points nor a name'
  @() pwPolyDensityFit (x, [1 2i]),                      'pwPolyDensityFit:badPoints',   'complex points'
  @() pwPolyDensityFit (x, 1, 'Function', 'hazard'),     'pwPolyDensityFit:badFunction', 'an unknown function'
  @() pwPolyDensityFit (x, 1, 'Function', 3),            'pwPolyDensityFit:badFunction', 'a number as the function'
  @() pwPolyDensityEval (model, 'abc'),                  'pwPolyDensityEval:badPoints',  'text as points'
  @() pwPolyDensityEval (model, {1}),                    'pwPolyDensityEval:badPoints',  'a cell as points'
  @() pwPolyDensityEval (model, 1, 'Function', 'pmf'),   'pwPolyDensityEval:badFunction','an unknown function'
  @() pwPolyDensityEval (struct ('txt', 'a'), 1),        'pwPolyDensityEval:badModel',   'a struct without text'
  @() pwPolyDensityEval (42, 1),                         'pwPolyDensityEval:badModel',   'a number as the model'
  @() pwPolyDensityEval ([model model], 1),              'pwPolyDensityEval:badModel',   'two models'
  @() pwPolyDensityEval (struct ('text', 'junk'), 1),    'pwPolyDensityModel:malformedModel', 'a text that is no model'
  @() pwPolyDensityEval (badText, 1),                    'pwPolyDensityModel:malformedModel', 'a damaged model text'
  @() pwPolyDensityEval (model.text(1:end-20), 1),       'pwPolyDensityModel:malformedModel', 'a cut model text'
  @() pwPolyDensityDraw (struct ('text', ''), 3, 1),     'pwPolyDensityModel:malformedModel', 'an empty text'
  @() pwPolyDensityToPP ('junk'),                        'pwPolyDensityModel:malformedModel', 'ToPP of a text that is no model'
  @() pwPolyDensitySave (model, 3),                      'pwPolyDensitySave:badFile',    'a number as the file'
  @() pwPolyDensitySave (model, fullfile (tempname (), 'no', 'such', 'dir')), 'pwPolyDensitySave:badFile', 'a folder that does not exist'
  @() pwPolyDensitySave (badText, [tempname() '.x']),    'pwPolyDensityModel:malformedModel', 'no file for a text that is no model'
  @() pwPolyDensityLoad ([tempname() '.none']),          'pwPolyDensityLoad:badFile',    'a file that does not exist'
  @() pwPolyDensityLoad ({'a'}),                         'pwPolyDensityLoad:badFile',    'a cell as the file name'
  @() pwPolyDensityLoad (numbersFile),              'pwPolyDensityModel:malformedModel', 'a file of numbers'
};
for k = 1:rows (cases)
  expect_error_id (cases{k, :});
end
expect_error_message (@() pwPolyDensityEval (badText, 1), 'line 5', 'the load error names the line');
expect_error_message (@() pwPolyDensityFit (x, 1, 'Function', 'hazard'), ...
                      '^Function must be', 'the message names the option');

% Nothing is written into the inputs.
before = {x, pts, model};
pwPolyDensityFit (x, pts, 'Function', 'cdf');
pwPolyDensityEval (model, pts);
pwPolyDensityModel ('integrate', model.text, pts, pts + 1);
expect_same_bits (x, before{1}, 'a call changed the data');
expect_same_bits (pts, before{2}, 'a call changed the points');
expect_equal (model, before{3}, 'a call changed the model');

disp ('model front end: all checks passed');
