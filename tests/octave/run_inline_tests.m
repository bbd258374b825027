% Runs the %!test, %!error, %!warning blocks of the functions named on the
% command line and fails (nonzero exit of octave-cli) unless every block
% passes:
%   octave-cli --path <dirs> run_inline_tests.m pwPolyDensityFit ...
names = argv ();
if (isempty (names))
  error ('run_inline_tests: name at least one function');
end
for i = 1:numel (names)
  name = names{i};
  if (isempty (which (name)))
    error ('run_inline_tests: %s is not on the path', name);
  end
  [passed, total] = test (name, 'quiet', stdout);
  printf ('%s: %d of %d blocks passed\n', name, passed, total);
  if (total == 0)
    error ('run_inline_tests: %s has no test blocks (%s)', name, which (name));
  end
  if (passed != total)
    error ('run_inline_tests: %d of %d test blocks of %s failed', total - passed, total, name);
  end
end
