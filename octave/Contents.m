% pwPolyDensity: piecewise polynomial density estimation
%
% Density estimation
%   pwPolyDensityFit      - Density of data in its own units (sorts, maps, estimates, plots).
%   pwPolyDensity         - The compiled estimator for sorted data in [0, 1].
%
% Building and testing
%   build_pwPolyDensity   - Build the module from the source tree: mex in MATLAB, mkoctfile in Octave.
%   pwPolyDensity_tests   - Self-tests of the module (Octave: test pwPolyDensity_tests).
%
% Demos
%   demo_pwPolyDensityFit - The estimate of a two-bump sample, drawn over the true density.
%
% In GNU Octave, demo pwPolyDensityFit shows more examples.
