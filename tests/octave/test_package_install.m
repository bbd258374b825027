% The Octave package as a user gets it: pkg install from the tarball into a
% prefix of its own (the user's package lists are not touched), pkg load,
% the module built by the package's Makefile giving the same bits as the
% build tree's module, help texts, pkg test, the demos, and pkg uninstall.
% Every check fails through assert or error.
1;

function text = run_quietly (command)
  % The demos draw in invisible figures; gnuplot's "discouraged" notice is
  % not news here.
  warning ('off', 'Octave:gnuplot-graphics');
  text = evalc (command);
end

tarball = getenv ('PWPOLY_PACKAGE_TARBALL');
assert (exist (tarball, 'file') == 2, sprintf ('no package tarball at "%s"', tarball));

% The reference: the build tree's module, on the path before the package is.
x = sort (park_miller_uniform (2000, 4242) .^ 2);
assert (! isempty (strfind (which ('pwPolyDensity'), getenv ('PWPOLY_MODULE_DIR'))), ...
        'the reference is not the build tree''s module');
reference = pwPolyDensity (x, 1024);
referenceSmall = pwPolyDensity (x(1:300), [], 1.5, 7);
referenceModel = pwPolyDensityModel ('fit', x, 256, 1.5, 7, 4, 0, 1);

root = tempname ();
mkdir (root);
confirm_recursive_rmdir (false);
unwind_protect
  pkg ('prefix', fullfile (root, 'packages'), fullfile (root, 'packages'));
  pkg ('local_list', fullfile (root, 'octave_packages'));
  pkg ('global_list', fullfile (root, 'global_packages'));
  pkg ('install', '-local', tarball);
  installed = pkg ('list');
  assert (numel (installed) == 1 && strcmp (installed{1}.name, 'pwpolydensity'), ...
          'pkg list does not show the installed package');

  pkg ('load', 'pwpolydensity');
  clear pwPolyDensity pwPolyDensityModel;
  for name = {'pwPolyDensity', 'pwPolyDensityFit', 'pwPolyDensity_tests', 'demo_pwPolyDensityFit', ...
              'pwPolyDensityModel', 'pwPolyDensityEval', 'pwPolyDensityDraw', 'pwPolyDensitySave', ...
              'pwPolyDensityLoad', 'pwPolyDensityToPP'}
    where = which (name{1});
    assert (strncmp (where, root, numel (root)), ...
            sprintf ('%s comes from %s, not from the installed package', name{1}, where));
  end
  assert (exist ('pwPolyDensity') == 3, 'the installed pwPolyDensity is not the compiled module');
  assert (exist ('pwPolyDensityModel') == 3, 'the installed pwPolyDensityModel is not the compiled module');
  assert (strcmp (pwPolyDensityModel ('fit', x, 256, 1.5, 7, 4, 0, 1), referenceModel), ...
          'the package''s model module differs from the build tree''s');
  [~, ~, ~, model] = pwPolyDensityFit (x, 'NumPoints', 64);
  assert (numel (pwPolyDensityEval (model, [0.2 0.4])) == 2, 'the package''s front end cannot use its model');

  % The package's Makefile uses the same fixed flags: the same bits.
  assert (isequal (num2hex (pwPolyDensity (x, 1024)), num2hex (reference)), ...
          'the package''s module differs from the build tree''s');
  assert (isequal (num2hex (pwPolyDensity (x(1:300), [], 1.5, 7)), num2hex (referenceSmall)), ...
          'the package''s module differs from the build tree''s (given penalty and order)');

  for name = {'pwPolyDensity', 'pwPolyDensityFit', 'pwPolyDensityModel', 'pwPolyDensityEval'}
    text = help (name{1});
    assert (! isempty (regexp (text, ['^\s*' upper(name{1}) '\s'], 'once')), ...
            sprintf ('help %s does not show its help text', name{1}));
  end

  report = evalc ('pkg test pwpolydensity');
  printf ('%s', report);
  summary = strfind (report, 'Summary:');
  assert (! isempty (summary), 'pkg test printed no summary');
  summary = report(summary(end):end);
  passed = regexp (summary, 'PASS\s+(\d+)', 'tokens', 'once');
  failed = regexp (summary, 'FAIL\s+(\d+)', 'tokens', 'once');
  assert (! isempty (passed) && ! isempty (failed), 'pkg test printed no summary');
  assert (str2double (failed{1}) == 0, sprintf ('pkg test: %s blocks failed', failed{1}));
  assert (str2double (passed{1}) > 0, 'pkg test ran no blocks of the package');

  set (0, 'defaultfigurevisible', 'off');
  for k = 1:3
    text = run_quietly (sprintf ('demo (''pwPolyDensityFit'', %d)', k));
    assert (isempty (strfind (text, 'failed')), sprintf ('demo %d failed:\n%s', k, text));
    assert (! isempty (findobj (0, 'type', 'line')), sprintf ('demo %d drew nothing', k));
    close all;
  end
  picture = fullfile (root, 'demo.png');
  setenv ('PWPOLY_DEMO_PNG', picture);
  text = run_quietly ('demo_pwPolyDensityFit');
  assert (exist (picture, 'file') == 2, sprintf ('demo_pwPolyDensityFit wrote no picture:\n%s', text));

  pkg ('unload', 'pwpolydensity');
  pkg ('uninstall', '-local', 'pwpolydensity');
  assert (isempty (pkg ('list')), 'pkg uninstall left the package listed');
  assert (! exist (fullfile (root, 'packages', installed{1}.name), 'dir') && ...
          ! exist (installed{1}.dir, 'dir'), 'pkg uninstall left the package''s files');
unwind_protect_cleanup
  rmdir (root, 's');
end_unwind_protect
disp ('package install: all checks passed');
