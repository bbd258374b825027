% The module pwPolyDensityModel inside Octave: its commands, the shapes of
% their outputs, its errors with their identifiers, inputs left alone, and
% the help texts of the model's functions. Every check fails through assert
% or error.
1;

function expect_module_error (call, id, pattern, why)
  try
    call ();
  catch err
    if (! strcmp (err.identifier, id) || isempty (regexp (err.message, pattern, 'once')))
      error ('%s: expected %s matching "%s", got %s: %s', why, id, pattern, err.identifier, err.message);
    end
    return;
  end
  error ('%s: expected the error %s, but the call succeeded', why, id);
end

expect_equal (exist ('pwPolyDensityModel'), 3, 'pwPolyDensityModel is not found as a MEX file');
u = sort (park_miller_uniform (500, 99) .^ 2);
text = pwPolyDensityModel ('fit', u, 64, 1.5, Inf, 2, 10, 20);
assert (ischar (text) && rows (text) == 1, 'the fit gives a char row');
assert (strncmp (text, 'pwpolydensity-model 1', 21), 'the text names its format');

%% Shapes: eval keeps the first size and folds the rest; integrate takes a
%% scalar end; draw gives a column; pieces gives four arrays.
expect_equal (size (pwPolyDensityModel ('eval', text, 'pdf', zeros (2, 3, 4))), [2 12], 'eval of 2-by-3-by-4');
expect_equal (size (pwPolyDensityModel ('eval', text, 'cdf', zeros (0, 3))), [0 3], 'eval of 0-by-3');
area = pwPolyDensityModel ('integrate', text, 10, [12 15 20]);
expect_equal (size (area), [1 3], 'integrate with a scalar lower end');
expect_same_bits (area, pwPolyDensityModel ('integrate', text, [10 10 10], [12 15 20]), ...
                  'a scalar end is repeated');
assert (abs (area(3) - 1) < 1e-12, 'the density does not integrate to 1 over the support');
expect_same_bits (pwPolyDensityModel ('integrate', text, 15, 12), -pwPolyDensityModel ('integrate', text, 12, 15), ...
                  'reversed ends give the negative');
expect_equal (size (pwPolyDensityModel ('draw', text, 4, 0)), [4 1], 'draw gives a column');
[pieces, coefficients, info, shifts] = pwPolyDensityModel ('pieces', text);
expect_equal (info, [10 20 500 64 1.5 2147483647 2], 'info row (Inf order: no limit)');
expect_equal (shifts, [0 4/64], 'two components, the second shifted by 4 of 64 cells');
expect_equal (columns (pieces), 5, 'one row of five per piece');
expect_equal (sum (pieces(:, 4)), numel (coefficients), 'the orders count the coefficients');
expect_equal (unique (pieces(:, 1))', [1 2], 'both components have pieces');

%% Errors: call, identifier, message pattern, why.
cases = {
  @() pwPolyDensityModel (),                               'pwPolyDensityModel:badCommand',  'must be .fit.',              'no command'
  @() pwPolyDensityModel (1),                              'pwPolyDensityModel:badCommand',  'Input 1 \(command\)',        'a number as the command'
  @() pwPolyDensityModel ('Eval', text, 'pdf', 1),         'pwPolyDensityModel:badCommand',  'not .Eval.',                 'commands are lower case'
  @() pwPolyDensityModel ('eval', text, 'pdf'),            'pwPolyDensityModel:badCall',     '.eval. takes 4 inputs',      'too few inputs'
  @() pwPolyDensityModel ('pieces', text, 1),              'pwPolyDensityModel:badCall',     '.pieces. takes 2 inputs',    'too many inputs'
  @() pwPolyDensityModel ('eval', 42, 'pdf', 1),           'pwPolyDensityModel:badInput',    'Input 2 \(text\)',           'a number as the text'
  @() pwPolyDensityModel ('eval', text, 'pdf', single (1)),'pwPolyDensityModel:badInput',    'Input 4 \(points\)',         'single points'
  @() pwPolyDensityModel ('eval', text, 'pdf', 1i),        'pwPolyDensityModel:badInput',    'Input 4 \(points\)',         'complex points'
  @() pwPolyDensityModel ('eval', text, 'survivor', 1),    'pwPolyDensityModel:badFunction', 'not .survivor.',             'the module takes its own names'
  @() pwPolyDensityModel ('eval', 'pwpolydensity-model 1', 'pdf', 1), 'pwPolyDensityModel:malformedModel', 'expected "support', 'a text cut after its first line'
  @() pwPolyDensityModel ('integrate', text, [1 2], [1 2 3]), 'pwPolyDensityModel:badInput', 'same number of elements',    'ends of different lengths'
  @() pwPolyDensityModel ('draw', text, -1, 0),            'pwPolyDensityModel:badInput',    'Input 3 \(n\)',              'a negative count'
  @() pwPolyDensityModel ('draw', text, 2, 2^53 + 2),      'pwPolyDensityModel:badInput',    'Input 4 \(seed\)',           'a seed above 2^53'
  @() pwPolyDensityModel ('draw', text, [2 3], 1),         'pwPolyDensityModel:badInput',    'Input 3 \(n\)',              'a size vector as the count'
  @() pwPolyDensityModel ('fit', [u u], 64, 1, 5, 1, 0, 1),'pwPolyDensityModel:badInput',    'Input 2 \(u\) must be a vector', 'a matrix of data'
  @() pwPolyDensityModel ('fit', u, 64.5, 1, 5, 1, 0, 1),  'pwPolyDensityModel:badInput',    'Input 3 \(nBins\)',          'a fractional nBins'
  @() pwPolyDensityModel ('fit', u, 64, [1 2], 5, 1, 0, 1),'pwPolyDensityModel:badInput',    'Input 4 \(penalty\)',        'two penalties'
  @() pwPolyDensityModel ('fit', u, 64, 1, 0, 1, 0, 1),    'pwPolyDensityModel:badInput',    'Input 5 \(maxPolyOrder\)',   'order 0'
  @() pwPolyDensityModel ('fit', u, 64, 1, 5, 0, 0, 1),    'pwPolyDensityModel:badInput',    'Input 6 \(shifts\)',         'no shifts'
  @() pwPolyDensityModel ('fit', u, 64, 1, 5, 9, 0, 1),    'pwPolyDensityModel:invalidFit',  'nShifts',                    'more shifts than 64 bins allow'
  @() pwPolyDensityModel ('fit', u, 64, -1, 5, 1, 0, 1),   'pwPolyDensityModel:invalidFit',  'penalty',                    'a negative penalty'
  @() pwPolyDensityModel ('fit', flipud (u), 64, 1, 5, 1, 0, 1), 'pwPolyDensityModel:invalidFit', 'ascending',            'unsorted data'
  @() pwPolyDensityModel ('fit', u, 64, 1, 5, 1, 1, 1),    'pwPolyDensityModel:invalidFit',  'support',                    'an empty support'
};
for k = 1:rows (cases)
  expect_module_error (cases{k, :});
end

% A failed call assigns nothing; no input is changed by any call.
y = 7;
try
  y = pwPolyDensityModel ('eval', 'junk', 'pdf', 1);
catch
end
expect_equal (y, 7, 'a failed call assigned its output');
points = [0.5 NaN 12 30];
before = {u, text, points};
pwPolyDensityModel ('eval', text, 'pdf', points);
pwPolyDensityModel ('integrate', text, points, points);
pwPolyDensityModel ('fit', u, 64, 1.5, Inf, 2, 10, 20);
expect_same_bits (u, before{1}, 'a call changed the data');
expect_equal (text, before{2}, 'a call changed the text');
expect_same_bits (points, before{3}, 'a call changed the points');

%% Help texts: a summary line, the synopsis, an example and See also, for
%% the module and each function of the model.
for name = {'pwPolyDensityModel', 'pwPolyDensityEval', 'pwPolyDensityDraw', ...
            'pwPolyDensitySave', 'pwPolyDensityLoad', 'pwPolyDensityToPP', 'pwPolyDensityFit'}
  text = help (name{1});
  assert (! isempty (regexp (text, ['^\s*' upper(name{1}) '\s'], 'once')), ['help ' name{1} ' has no summary line']);
  assert (! isempty (regexp (text, ['=\s*' upper(name{1}) '\(|^\s*' upper(name{1}) '\('], 'once', 'lineanchors')), ...
          ['help ' name{1} ' has no synopsis']);
  assert (! isempty (strfind (text, 'Example')), ['help ' name{1} ' has no example']);
  assert (! isempty (strfind (text, 'See also')), ['help ' name{1} ' has no See also']);
  assert (! isempty (regexp (get_first_help_sentence (name{1}), '\w', 'once')), ['help ' name{1} ': no first sentence']);
end
assert (! isempty (strfind (help ('pwPolyDensityToPP'), 'up to order 10')), 'ToPP states its accurate orders');

disp ('model module: all checks passed');
