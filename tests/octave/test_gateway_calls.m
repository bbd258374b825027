% Calls of pwPolyDensity inside Octave: input counts, the shape of the data,
% the defaults, empty optional inputs and the four messages of the gateway.
% Every check fails through assert or error, which ends octave-cli with a
% nonzero status.
1;

function expect_gateway_error (call, message, why)
  % Octave puts the function's name in front of a MEX error message.
  expect_error_message (call, ['^(pwPolyDensity: )?' regexptranslate('escape', message) '$'], why);
end

countMessage = 'There are at most 4 input parameters allowed!';
noInputMessage = 'There is at least 1 input parameter required!';
shapeMessage = 'The input array cannot have more than one dimension.';
penaltyMessage = 'The penalty must be positive.';

% Sorted samples in (0, 1) that every Octave version builds alike, drawn
% from the density 3*x^2: far from flat, so the penalty and the order limit
% both change the estimate.
sample = @(n) sort (park_miller_uniform (n, 12345) .^ (1/3));
x = sample (300);

%% The four fixed messages, and the order in which the tests run.
errorCases = {
  % call,                                         message,        why
  @() pwPolyDensity(),                            noInputMessage, 'no input'
  @() pwPolyDensity(x, 8, 1, 2, 3),               countMessage,   'five inputs'
  @() pwPolyDensity(zeros(3, 4), 8, 1, 2, 3),     countMessage,   'the count is tested before the shape'
  @() pwPolyDensity(zeros(3, 4)),                 shapeMessage,   'a 3-by-4 matrix'
  @() pwPolyDensity(zeros(0, 0)),                 shapeMessage,   'an empty 0-by-0 array has both sizes other than 1'
  @() pwPolyDensity([]),                          shapeMessage,   'the literal []'
  @() pwPolyDensity(zeros(2, 3, 4)),              shapeMessage,   'a 2-by-3-by-4 array'
  @() pwPolyDensity(zeros(3, 4), 8, -1),          shapeMessage,   'the shape is tested before the penalty'
  @() pwPolyDensity(x, 8, -1),                    penaltyMessage, 'a negative penalty'
  @() pwPolyDensity(x, [], -realmin),             penaltyMessage, 'the smallest negative normal penalty'
  @() pwPolyDensity(x, 8, -Inf),                  penaltyMessage, 'a penalty of -Inf'
  @() pwPolyDensity(zeros(0, 1)),                 penaltyMessage, 'no data: the default penalty 0.5*log(0) is -Inf'
  @() pwPolyDensity(zeros(1, 0), 4),              penaltyMessage, 'no data in a 1-by-0 row, default penalty'
};
for k = 1:rows (errorCases)
  expect_gateway_error (errorCases{k, :});
end

% A failed call leaves the caller's variable alone: nothing is assigned.
y = 7;
try
  y = pwPolyDensity (zeros (3, 4));
catch
end
expect_equal (y, 7, 'a failed call assigned its output');

%% Row, column, scalar and arrays of more dimensions whose first or second size is 1.
column = pwPolyDensity (x);
expect_equal (size (column), [256 1], 'default nBins for 300 observations');
assert (isreal (column) && isa (column, 'double') && ! issparse (column), 'the output is a real double column');
% Non-negative up to rounding: the fits are made non-negative on their own
% grid, and evaluating them elsewhere can round a zero to -1e-16.
assert (all (isfinite (column)) && all (column > -1e-12), 'an estimate on sorted data in [0, 1] is finite and non-negative');
assert (abs (mean (column) - 1) < 0.02, 'the estimate integrates to about 1 over the output points');
expect_same_bits (pwPolyDensity (x'), column, 'a row gives the same estimate as a column');

expect_equal (pwPolyDensity (0.25), 1, 'one observation: nBins 1, penalty 0, maxPolyOrder 1, value 1');

ten = sample (10);
expected = pwPolyDensity (ten);
expect_equal (size (expected), [8 1], 'ten observations give nBins 8');
expect_same_bits (pwPolyDensity (reshape (ten, 1, 5, 2)), expected, ...
                  'a 1-by-5-by-2 array is ten observations in storage order');
expect_same_bits (pwPolyDensity (reshape (ten, 5, 1, 2)), expected, ...
                  'a 5-by-1-by-2 array is ten observations in storage order');
expect_same_bits (pwPolyDensity (reshape (ten, 1, 1, 10)), expected, ...
                  'a 1-by-1-by-10 array is ten observations');

%% Defaults: nBins the largest power of two not above numel(data),
%% penalty 0.5*log(numel(data)), maxPolyOrder numel(data).
binCases = {
  % n,    nBins, why
  1,      1,     'a single observation'
  2,      2,     'two observations'
  3,      2,     'three observations'
  1000,   512,   'a thousand observations'
  1023,   512,   'one short of a power of two'
  1024,   1024,  'exactly a power of two'
  1025,   1024,  'one past a power of two'
};
for k = 1:rows (binCases)
  [n, nBins, why] = binCases{k, :};
  expect_equal (size (pwPolyDensity (sample (n))), [nBins 1], why);
end

expect_same_bits (column, pwPolyDensity (x, 256, 0.5 * log (300), 300), ...
                  'the defaults are nBins 256, penalty 0.5*log(300), maxPolyOrder 300');
thousand = sample (1000);
expect_same_bits (pwPolyDensity (thousand), pwPolyDensity (thousand, 512, 0.5 * log (1000), 1000), ...
                  'the defaults for 1000 observations are nBins 512, penalty 0.5*log(1000), maxPolyOrder 1000');
% The default values must matter, or the comparisons above prove nothing.
assert (! isequal (pwPolyDensity (x, 256, 1.1 * 0.5 * log (300)), column), 'a penalty 10% above the default changes the estimate');
assert (! isequal (pwPolyDensity (x, 256, 0.5 * log (300), 2), column), 'maxPolyOrder 2 changes the estimate');

%% An empty optional input keeps its default, so that a later one can be given.
emptyCases = {
  % call,                                   same as,                                       why
  @() pwPolyDensity(x, [], 0.3),            @() pwPolyDensity(x, 256, 0.3),                'empty nBins, given penalty'
  @() pwPolyDensity(x, [], [], 3),          @() pwPolyDensity(x, 256, 0.5*log(300), 3),    'empty nBins and penalty, given maxPolyOrder'
  @() pwPolyDensity(x, 64, [], []),         @() pwPolyDensity(x, 64, 0.5*log(300), 300),   'given nBins, empty penalty and maxPolyOrder'
  @() pwPolyDensity(x, zeros(1, 0), 0.3),   @() pwPolyDensity(x, 256, 0.3),                'a 1-by-0 nBins has no columns'
  @() pwPolyDensity(x, [], [], []),         @() pwPolyDensity(x),                          'all three optional inputs empty'
};
for k = 1:rows (emptyCases)
  [call, reference, why] = emptyCases{k, :};
  expect_same_bits (call (), reference (), why);
end

%% Conversions of the given inputs.
expect_equal (size (pwPolyDensity (x, 10.9)), [10 1], 'nBins 10.9 truncates to 10');
expect_equal (size (pwPolyDensity (x, -0.5)), [0 1], 'nBins -0.5 truncates to 0');
expect_equal (size (pwPolyDensity (x, 0)), [0 1], 'nBins 0 gives an empty column');
expect_equal (size (pwPolyDensity (x, [5 100 7])), [5 1], 'only the first element of nBins is read');
expect_same_bits (pwPolyDensity (x, 16, [0.3 -1]), pwPolyDensity (x, 16, 0.3), ...
                  'only the first element of penalty is read');
orders = arrayfun (@(m) {pwPolyDensity(x, 64, 0, m)}, 1:3);
assert (! isequal (orders{1}, orders{2}) && ! isequal (orders{2}, orders{3}), ...
        'the order limit changes this estimate, so the conversions below are seen');
expect_same_bits (pwPolyDensity (x, 64, 0, 2.99), orders{2}, 'maxPolyOrder 2.99 truncates to 2');
expect_same_bits (pwPolyDensity (x, 64, 0, 0), orders{1}, 'maxPolyOrder 0 fits order 1 only');
expect_same_bits (pwPolyDensity (x, 64, 0, -4), orders{1}, 'a negative maxPolyOrder fits order 1 only');
expect_equal (size (pwPolyDensity (x, 16, 0)), [16 1], 'a zero penalty is accepted');
expect_equal (size (pwPolyDensity (x, 16, -0)), [16 1], 'a negative zero penalty is accepted');
expect_equal (size (pwPolyDensity (x, 16, NaN)), [16 1], 'a NaN penalty is accepted');

% A negative nBins reaches the host's array creation unchanged; the gateway
% has no message for it. Octave 7 refuses the negative size with an error of
% its own ("failed to allocate ... bytes") and goes on running.
failed = false;
try
  pwPolyDensity (x, -3);
catch err
  failed = true;
  assert (isempty (regexp (err.message, 'Input 2|nBins', 'once')), ...
          ['the gateway rejected a negative nBins itself: ' err.message]);
end
assert (failed, 'the host accepted a negative nBins');
expect_equal (size (pwPolyDensity (x, 4)), [4 1], 'the module still works after a negative nBins');

%% No observations.
expect_equal (size (pwPolyDensity (zeros (0, 1), [], 1)), [0 1], 'no data, default nBins 0');
noData = pwPolyDensity (zeros (0, 1), 3, 1);
expect_equal (size (noData), [3 1], 'no data with nBins 3');
assert (all (isnan (noData)), 'no data gives NaN at every point');

%% No output requested: the column still comes back (as ans).
clear ans;
pwPolyDensity (x, 32);
assert (exist ('ans', 'var') == 1, 'a call as a statement still returns the column');
expect_same_bits (ans, pwPolyDensity (x, 32), 'the column returned to a statement call');

%% The observations are read in place and never written.
original = x;
pristine = hex2num (num2hex (x));    % a copy with storage of its own
shared = x;                          % shares storage with x until written
pwPolyDensity (shared, 16, 0, 4);
out = pwPolyDensity (shared);
expect_same_bits (shared, pristine, 'the input passed to the module is unchanged');
expect_same_bits (original, pristine, 'a variable sharing storage with the input is unchanged');
row = x';
pwPolyDensity (row);
expect_same_bits (row, pristine', 'a row input is unchanged');

disp ('gateway calls: all checks passed');
