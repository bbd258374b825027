% The package's Makefile with another C++ compiler (PWPOLY_OTHER_CXX, e.g.
% clang++) through mkoctfile: the module builds from the tarball's sources
% and gives the same bits as the build tree's.
1;

tarball = getenv ('PWPOLY_PACKAGE_TARBALL');
compiler = getenv ('PWPOLY_OTHER_CXX');
assert (exist (tarball, 'file') == 2, sprintf ('no package tarball at "%s"', tarball));
assert (! isempty (compiler), 'PWPOLY_OTHER_CXX is not set');

x = sort (park_miller_uniform (2500, 99) .^ 3);
reference = {pwPolyDensity(x), pwPolyDensity(x, 256, 2, 12)};

root = tempname ();
mkdir (root);
confirm_recursive_rmdir (false);
unwind_protect
  untar (tarball, root);
  src = glob (fullfile (root, '*', 'src')){1};
  [status, output] = system (sprintf ('cd ''%s'' && CXX=''%s'' make MKOCTFILE=''mkoctfile --verbose'' 2>&1', ...
                                      src, compiler));
  assert (status == 0, sprintf ('make with %s failed:\n%s', compiler, output));
  assert (! isempty (regexp (output, ['(^|\n)' regexptranslate('escape', compiler) ' '], 'once')), ...
          sprintf ('make did not compile with %s:\n%s', compiler, output));
  addpath (src);
  clear pwPolyDensity;
  assert (strcmp (which ('pwPolyDensity'), fullfile (src, 'pwPolyDensity.mex')), ...
          'the module built with the other compiler is not the one called');
  assert (isequal (num2hex (pwPolyDensity (x)), num2hex (reference{1})), ...
          sprintf ('the module built with %s differs from the build tree''s (defaults)', compiler));
  assert (isequal (num2hex (pwPolyDensity (x, 256, 2, 12)), num2hex (reference{2})), ...
          sprintf ('the module built with %s differs from the build tree''s (given inputs)', compiler));
  rmpath (src);
unwind_protect_cleanup
  rmdir (root, 's');
end_unwind_protect
printf ('package built with %s: all checks passed\n', compiler);
