% pwPolyDensity: piecewise polynomial density estimation
%
% Density estimation
%   pwPolyDensityFit      - Density of data in its own units (sorts, maps, estimates, plots; points, functions, model).
%   pwPolyDensity         - The compiled estimator for sorted data in [0, 1].
%
% Fitted models (the fourth output of pwPolyDensityFit)
%   pwPolyDensityEval     - A model's pdf, cdf, survivor, icdf, cumhazard at points.
%   pwPolyDensityDraw     - Random draws from a model, the same for a seed on every build.
%   pwPolyDensitySave     - Save a model to a text file.
%   pwPolyDensityLoad     - Load a model from a text file.
%   pwPolyDensityToPP     - A model as a piecewise polynomial for ppval.
%   pwPolyDensityModel    - The compiled model under them.
%
% Building and testing
%   build_pwPolyDensity   - Build the modules from the source tree: mex in MATLAB, mkoctfile in Octave.
%   pwPolyDensity_tests   - Self-tests of the module (Octave: test pwPolyDensity_tests).
%
% Demos
%   demo_pwPolyDensityFit - The estimate of a two-bump sample, drawn over the true density.
%
% In GNU Octave, demo pwPolyDensityFit shows more examples.
