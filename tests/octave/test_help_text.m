% The help file beside the module: `help pwPolyDensity` shows its text, while
% calls go to the compiled module and not to the comment-only .m file.
1;

moduleDir = getenv ('PWPOLY_MODULE_DIR');
if (isempty (moduleDir))
  error ('PWPOLY_MODULE_DIR is not set (run this test through ctest)');
end

% Calls reach the module: 3 is exist()'s answer for a MEX file, and the
% function resolves to the .mex of the build tree.
expect_equal (exist ('pwPolyDensity'), 3, 'pwPolyDensity is not found as a MEX file');
[~, name, ext] = fileparts (which ('pwPolyDensity'));
expect_equal ([name ext], 'pwPolyDensity.mex', 'calls do not resolve to pwPolyDensity.mex');
assert (exist (fullfile (moduleDir, 'pwPolyDensity.m'), 'file') == 2, 'the help file is not beside the module');
expect_equal (size (pwPolyDensity (0.5)), [1 1], 'a call returned no estimate');

text = evalc ('help pwPolyDensity');
synopsis = {
  'OUT = PWPOLYDENSITY(DATA)'
  'OUT = PWPOLYDENSITY(DATA, NBINS, PENALTY, MAXPOLYORDER)'
};
for k = 1:numel (synopsis)
  assert (! isempty (strfind (text, synopsis{k})), ['help lacks the synopsis line ' synopsis{k}]);
end
% The four inputs with their defaults, the output and the messages.
mentions = {
  'largest power of two'
  '0.5*log(numel(DATA))'
  'numel(DATA)'
  'MAXPOLYORDER'
  'NBINS-by-1'
  '(i-1)/NBINS'
  'There are at most 4 input parameters allowed!'
  'There is at least 1 input parameter required!'
  'The input array cannot have more than one dimension.'
  'The penalty must be positive.'
  'Example'
};
for k = 1:numel (mentions)
  assert (! isempty (strfind (text, mentions{k})), ['help lacks ' mentions{k}]);
end

% The one-line summary that lookfor and MATLAB's help browser use.
assert (! isempty (regexp (get_first_help_sentence ('pwPolyDensity'), 'density', 'once')), ...
        'the help text has no one-line summary');

disp ('help text: all checks passed');
