% Inputs beyond the documented arguments, as the gateway handles them in Octave:
% arrays that are not real full doubles are rejected with an error naming the
% input (never read as doubles they do not hold), an empty optional input of
% any class or shape keeps its default, and nBins or maxPolyOrder that is NaN
% or outside the 32-bit range is rejected, while maxPolyOrder = Inf means no
% limit.
1;

function expect_input_error (call, position, name, keyword, why)
  % The message names the input ("Input 2 (nBins) ...") and says what is wrong.
  expect_error_message (call, sprintf ('^(pwPolyDensity: )?Input %d \\(%s\\) .*%s', position, name, keyword), why);
end

% A sample from the density 3*x^2, on which the order limit matters.
x = sort (park_miller_uniform (300, 12345) .^ (1/3));

%% Arrays that are not real full double arrays, in every position.
notDouble = {
  % as an optional input,  as data (5 observations),            why
  single(0.5),             single(0.5 * ones(5, 1)),             'single precision'
  int32(8),                int32(zeros(5, 1)),                   'a 32-bit integer'
  uint8(8),                uint8(zeros(5, 1)),                   'an 8-bit unsigned integer'
  true,                    true(5, 1),                           'logical'
  'a',                     ['a'; 'b'; 'c'; 'd'; 'e'],            'char'
  complex(0.5, 0),         complex(0.5 * ones(5, 1), 0),         'complex with a zero imaginary part'
  0.5+0.25i,               (0.1:0.2:0.9)' + 0.25i,               'complex'
  sparse(0.5),             sparse((0.1:0.2:0.9)'),               'sparse double'
  {0.5},                   num2cell((0.1:0.2:0.9)'),             'a cell array'
  struct('value', 0.5),    struct('value', num2cell((1:5)')),    'a struct array'
};
names = {'data', 'nBins', 'penalty', 'maxPolyOrder'};
for k = 1:rows (notDouble)
  [value, dataValue, why] = notDouble{k, :};
  for position = 1:4
    args = {x, 16, 1, 4};
    if (position == 1)
      args{1} = dataValue;
    else
      args{position} = value;
    end
    expect_input_error (@() pwPolyDensity (args{:}), position, names{position}, 'double', ...
                        sprintf ('%s as %s', why, names{position}));
  end
end

% The class test of the data comes first: a 3-by-4 single matrix is rejected
% for its class, not its shape.
expect_input_error (@() pwPolyDensity (single (zeros (3, 4))), 1, 'data', 'double', ...
                    'the class of the data is tested before its shape');

%% Empty optional inputs of any class or shape keep the default.
reference = pwPolyDensity (x, [], 0.3);
emptyValues = {
  % value,              why
  zeros(0, 3),          'a 0-by-3 double has columns but no first element'
  zeros(3, 0),          'a 3-by-0 double has no columns'
  '',                   'an empty char array'
  int32([]),            'an empty integer array'
  single(zeros(0, 2)),  'an empty single array'
  {},                   'an empty cell array'
};
for k = 1:rows (emptyValues)
  [value, why] = emptyValues{k, :};
  expect_same_bits (pwPolyDensity (x, value, 0.3), reference, ['nBins: ' why]);
  expect_same_bits (pwPolyDensity (x, 256, value), pwPolyDensity (x, 256, 0.5 * log (300)), ['penalty: ' why]);
  expect_same_bits (pwPolyDensity (x, 256, 0.3, value), reference, ['maxPolyOrder: ' why]);
end

%% nBins and maxPolyOrder that do not truncate to a 32-bit integer.
rangeCases = {
  % position, value,     why
  2,          NaN,       'NaN nBins'
  2,          Inf,       'infinite nBins'
  2,          -Inf,      'minus infinite nBins'
  2,          2^31,      'nBins one past the 32-bit range'
  2,          -2^31-1,   'nBins one below the 32-bit range'
  2,          1e300,     'a huge nBins'
  4,          NaN,       'NaN maxPolyOrder'
  4,          -Inf,      'minus infinite maxPolyOrder'
  4,          2^31,      'maxPolyOrder one past the 32-bit range'
  4,          -2^31-1,   'maxPolyOrder one below the 32-bit range'
};
for k = 1:rows (rangeCases)
  [position, value, why] = rangeCases{k, :};
  args = {x, 16, 1, 4};
  args{position} = value;
  expect_input_error (@() pwPolyDensity (args{:}), position, names{position}, '32-bit', why);
end

% The edges of the range are accepted: they truncate into it.
expect_equal (size (pwPolyDensity (x, 16, 1, 2^31 - 0.5)), [16 1], 'maxPolyOrder 2^31-0.5 truncates to 2^31-1');
expect_equal (size (pwPolyDensity (x, 16, 1, -2^31 - 0.5)), [16 1], 'maxPolyOrder -2^31-0.5 truncates to -2^31');

% maxPolyOrder = Inf is no limit: no node has more observations than the
% sample, so it fits exactly what the limit numel(data) fits.
unlimited = pwPolyDensity (x, 64, 1, numel (x));
assert (! isequal (pwPolyDensity (x, 64, 1, 2), unlimited), 'the order limit matters for this sample');
expect_same_bits (pwPolyDensity (x, 64, 1, Inf), unlimited, 'maxPolyOrder Inf');
expect_same_bits (pwPolyDensity (x, 64, 1, 2^31 - 1), unlimited, 'the largest 32-bit maxPolyOrder');
% An infinite penalty is not negative, so the penalty test lets it through.
expect_equal (size (pwPolyDensity (x, 8, Inf)), [8 1], 'an infinite penalty is accepted');

disp ('input classes: all checks passed');
