% build_pwPolyDensity in Octave: builds the module with mkoctfile into a
% fresh folder that then holds the toolbox's files and nothing else, and the
% module it builds gives the same bits as the build tree's.
1;

x = sort (park_miller_uniform (3000, 777) .^ 0.5);
assert (! isempty (strfind (which ('pwPolyDensity'), getenv ('PWPOLY_MODULE_DIR'))), ...
        'the reference is not the build tree''s module');
reference = {pwPolyDensity(x), pwPolyDensity(x, 64, 0.25, 5)};
modelText = pwPolyDensityModel ('fit', x, 64, 0.25, 5, 2, 0, 1);

expect_error_message (@() build_pwPolyDensity (42), 'OUTDIR must be a folder name', ...
                      'a number as the folder');

outDir = fullfile (tempname (), 'toolbox');   % a folder that does not exist yet
confirm_recursive_rmdir (false);
unwind_protect
  moduleFile = build_pwPolyDensity (outDir);
  assert (strcmp (moduleFile, fullfile (outDir, 'pwPolyDensity.mex')), ...
          sprintf ('build_pwPolyDensity returned %s', moduleFile));
  listing = dir (outDir);
  names = sort ({listing(! [listing.isdir]).name});
  expected = sort ({'pwPolyDensity.mex', 'pwPolyDensity.m', 'pwPolyDensityFit.m', 'Contents.m', ...
                    'pwPolyDensity_tests.m', 'demo_pwPolyDensityFit.m', ...
                    'pwPolyDensityModel.mex', 'pwPolyDensityModel.m', 'pwPolyDensityEval.m', ...
                    'pwPolyDensityDraw.m', 'pwPolyDensitySave.m', 'pwPolyDensityLoad.m', ...
                    'pwPolyDensityToPP.m'});
  assert (isequal (names, expected), ['the folder holds: ' strjoin(names, ', ')]);
  privateListing = dir (fullfile (outDir, 'private', '*.m'));
  sourceListing = dir (fullfile (fileparts (which ('build_pwPolyDensity')), 'private', '*.m'));
  assert (isequal (sort ({privateListing.name}), sort ({sourceListing.name})), ...
          'the folder private/ is not the front end''s');

  addpath (outDir);
  clear pwPolyDensity;
  assert (strcmp (which ('pwPolyDensity'), moduleFile), 'the new module is not the one called');
  assert (isequal (num2hex (pwPolyDensity (x)), num2hex (reference{1})), ...
          'the module built by build_pwPolyDensity differs from the build tree''s (defaults)');
  assert (isequal (num2hex (pwPolyDensity (x, 64, 0.25, 5)), num2hex (reference{2})), ...
          'the module built by build_pwPolyDensity differs from the build tree''s (given inputs)');
  clear pwPolyDensityModel;
  assert (strcmp (which ('pwPolyDensityModel'), fullfile (outDir, 'pwPolyDensityModel.mex')), ...
          'the new model module is not the one called');
  assert (strcmp (pwPolyDensityModel ('fit', x, 64, 0.25, 5, 2, 0, 1), modelText), ...
          'the model module built by build_pwPolyDensity differs from the build tree''s');
  text = help ('pwPolyDensity');
  assert (! isempty (strfind (text, 'PWPOLYDENSITY')), 'help pwPolyDensity finds no help beside the module');
  rmpath (outDir);
unwind_protect_cleanup
  if (exist (fileparts (outDir), 'dir'))
    rmdir (fileparts (outDir), 's');
  end
end_unwind_protect
disp ('build_pwPolyDensity: all checks passed');
