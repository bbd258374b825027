%PWPOLYDENSITY_TESTS  Self-tests of the compiled module pwPolyDensity.
%   This file holds no code: its test blocks check the installed module
%   (the defaults, the errors, the shapes and the estimate itself). In GNU
%   Octave run them with
%
%     test pwPolyDensity_tests
%
%   or, for the whole package, pkg test pwpolydensity.
%
%   See also pwPolyDensity, pwPolyDensityFit.

%!shared x
%! ## Sorted values in (0, 1) from the density 3*x^2, the same on every
%! ## machine: Park-Miller's minimal standard generator is exact in doubles.
%! state = 12345;
%! u = zeros (300, 1);
%! for k = 1:300
%!   state = mod (16807 * state, 2147483647);
%!   u(k) = state / 2147483647;
%! end
%! x = sort (u .^ (1/3));

%!test
%! ## It is the compiled module that answers, not this help.
%! assert (exist ('pwPolyDensity'), 3);

%!test
%! ## Defaults: nBins the largest power of two not above numel(data),
%! ## penalty 0.5*log(numel(data)), maxPolyOrder numel(data).
%! out = pwPolyDensity (x);
%! assert (size (out), [256 1]);
%! assert (isequal (out, pwPolyDensity (x, 256, 0.5 * log (300), 300)));
%! assert (! isequal (out, pwPolyDensity (x, 256, 0.55 * log (300), 300)));
%! assert (! isequal (out, pwPolyDensity (x, 256, 0.5 * log (300), 2)));
%! assert (isequal (pwPolyDensity (x, [], [], 3), pwPolyDensity (x, 256, 0.5 * log (300), 3)));
%! assert (isequal (pwPolyDensity (x'), out));
%! assert (size (pwPolyDensity (x(1:255))), [128 1]);

%!test
%! ## The estimate is a density on [0, 1]: finite, non-negative up to
%! ## rounding, and its mean over the output points is about 1.
%! out = pwPolyDensity (x, 512);
%! assert (all (isfinite (out)) && all (out > -1e-12));
%! assert (mean (out), 1, 0.02);
%! ## It follows the density 3*x^2 it was drawn from.
%! t = (0:511)' / 512;
%! assert (mean ((out - 3 * t .^ 2) .^ 2) < 0.1);
%! ## One observation: nBins 1, penalty 0, maxPolyOrder 1, value 1.
%! assert (pwPolyDensity (0.25), 1);

%!test
%! ## Truncation of nBins and maxPolyOrder; zero and NaN penalties pass.
%! assert (size (pwPolyDensity (x, 10.9)), [10 1]);
%! assert (size (pwPolyDensity (x, 0)), [0 1]);
%! assert (isequal (pwPolyDensity (x, 64, 0, 2.99), pwPolyDensity (x, 64, 0, 2)));
%! assert (size (pwPolyDensity (x, 16, NaN)), [16 1]);
%! ## No observations: empty with nBins 0, NaN at every point otherwise.
%! assert (size (pwPolyDensity (zeros (0, 1), [], 1)), [0 1]);
%! assert (all (isnan (pwPolyDensity (zeros (0, 1), 3, 1))));

%!error <There is at least 1 input parameter required!> pwPolyDensity ()
%!error <There are at most 4 input parameters allowed!> pwPolyDensity (0.5, 1, 1, 1, 1)
%!error <The input array cannot have more than one dimension.> pwPolyDensity (zeros (3, 4))
%!error <The input array cannot have more than one dimension.> pwPolyDensity ([])
%!error <The penalty must be positive.> pwPolyDensity ([0.2 0.5], 2, -1)
%!error <The penalty must be positive.> pwPolyDensity (zeros (0, 1))
%!error <Input 2 \(nBins\) must be a real, full \(not sparse\) double array.> pwPolyDensity (0.5, int32 (4))
%!error <Input 1 \(data\)> pwPolyDensity (single ([0.2 0.5]))
