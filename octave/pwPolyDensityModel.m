%PWPOLYDENSITYMODEL  The compiled fitted-density model: fit, evaluate, integrate, draw.
%   TEXT = PWPOLYDENSITYMODEL('fit', U, NBINS, PENALTY, MAXPOLYORDER, SHIFTS, LO, HI)
%   OUT = PWPOLYDENSITYMODEL('eval', TEXT, WHICH, POINTS)
%   OUT = PWPOLYDENSITYMODEL('integrate', TEXT, A, B)
%   X = PWPOLYDENSITYMODEL('draw', TEXT, N, SEED)
%   [PIECES, COEFFICIENTS, INFO, SHIFTS] = PWPOLYDENSITYMODEL('pieces', TEXT)
%
%   The module under pwPolyDensityFit's fourth output and pwPolyDensityEval,
%   pwPolyDensityDraw, pwPolyDensitySave, pwPolyDensityLoad and
%   pwPolyDensityToPP; use those. A model is its text: the module keeps
%   nothing between calls, and every call that takes TEXT reads the model
%   from it again, which checks it.
%
%   'fit'        fits the sorted unit data U (a real double vector, ascending,
%                in [0, 1]) as pwPolyDensity(U, NBINS, PENALTY, MAXPOLYORDER)
%                does, on the support [LO, HI] in the data's units, as the
%                mean of SHIFTS components (1: the plain estimate). Every
%                input is required; MAXPOLYORDER may be Inf (no limit).
%                TEXT is a 1-by-L char row ("pwpolydensity-model 1 ...",
%                every double as a hexadecimal float, so that it reloads to
%                the same bits).
%   'eval'       the function WHICH, one of 'pdf', 'logpdf', 'cdf', 'sf'
%                (survivor), 'cumhazard', 'ppf' (quantile) and 'isf'
%                (upper quantile), at POINTS (for 'ppf' and 'isf' the points
%                are probabilities). OUT has POINTS' first size and the
%                product of the others: a 2-D array of the same elements.
%   'integrate'  the integral of the density over [A(i), B(i)]; A and B
%                have the same number of elements, or one of them one.
%   'draw'       N draws (an N-by-1 column) by inverse transform from the
%                generator seeded with SEED, a whole number from 0 to 2^53:
%                the same seed gives the same draws on every build.
%   'pieces'     the model's pieces: PIECES is P-by-5, one row per piece,
%                [component, left, right, order, scale] (left and right in
%                [0, 1]); COEFFICIENTS the pieces' Chebyshev coefficients one
%                after the other (ORDER of them each); INFO = [lo hi nData
%                nBins penalty maxPolyOrder nShifts]; SHIFTS the components'
%                shifts in unit positions.
%
%   Errors have identifiers pwPolyDensityModel:badCommand (no or an unknown
%   command), :badCall (the wrong number of inputs or outputs), :badInput
%   (an input of the wrong class, shape or value; the message names it, for
%   example "Input 3 (nBins) must be a whole number from 1 to 2147483647."),
%   :badFunction (an unknown WHICH), :invalidFit (the fit refused its
%   arguments), :malformedModel (TEXT is not a model), :outOfMemory and
%   :internalError. Inputs are never changed.
%
%   Example:
%
%     u = sort(rand(1000, 1) .^ 2);
%     text = pwPolyDensityModel('fit', u, 512, 0.5 * log(1000), 1000, 1, 0, 1);
%     f = pwPolyDensityModel('eval', text, 'pdf', [0.1; 0.5; 0.9]);
%
%   The function is a compiled module: pwPolyDensityModel.mex in GNU Octave,
%   pwPolyDensityModel.mexa64 in MATLAB on Linux. This file holds its help
%   text.
%
%   See also pwPolyDensityFit, pwPolyDensityEval, pwPolyDensity.
