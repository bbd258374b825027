% The installed Octave directory is all Octave needs: the module is found
% there, its help is the file beside it, and a call gives a density.
% PWPOLY_INSTALLED_OCTAVE_DIR names the directory, which is on the path.
dir = getenv ('PWPOLY_INSTALLED_OCTAVE_DIR');
assert (strcmp (which ('pwPolyDensity'), fullfile (dir, 'pwPolyDensity.mex')));
assert (! isempty (strfind (help ('pwPolyDensity'), 'nBins')));
t = ((0:299)' + 0.5) / 300;
out = pwPolyDensity (t, 16, 2, 8);   % evenly spread: a density near 1
assert (size (out), [16 1]);
assert (all (isfinite (out)) && abs (mean (out) - 1) < 0.05);
% The model's module and functions are installed beside it.
[f, xi, info, model] = pwPolyDensityFit (t, [0.25 0.5], 'Support', 'unit');
assert (strcmp (which ('pwPolyDensityModel'), fullfile (dir, 'pwPolyDensityModel.mex')));
assert (isequal (pwPolyDensityEval (model, [0.25 0.5]), f));
assert (abs (pwPolyDensityEval (model, 1, 'Function', 'cdf') - 1) < 1e-13);
