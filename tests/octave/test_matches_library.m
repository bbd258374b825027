% The Octave module against the C library: for each case the observations go
% to the reference program (computeDensity from libpwpolydensity.so) as raw
% doubles, and its output bits must equal the module's, value for value.
1;

function bits = reference_bits (data, nBins, penalty, maxPolyOrder)
  program = getenv ('PWPOLY_REFERENCE_DENSITY');
  if (isempty (program))
    error ('PWPOLY_REFERENCE_DENSITY is not set (run this test through ctest)');
  end
  file = [tempname() '.bin'];
  cleanup = onCleanup (@() unlink (file));
  fid = fopen (file, 'wb');
  if (fid < 0)
    error ('cannot write %s', file);
  end
  fwrite (fid, data(:), 'double', 0, 'native');
  fclose (fid);
  command = sprintf ('"%s" "%s" %d %.17g %d', program, file, nBins, penalty, maxPolyOrder);
  [status, text] = system (command);
  if (status != 0)
    error ('reference program failed (%d): %s', status, text);
  end
  bits = strsplit (strtrim (text), "\n")';
  if (nBins == 0)
    bits = cell (0, 1);
  end
end

n = 400;
% A sample from the density 2*(1-x), pseudo-random but the same everywhere.
sorted = sort (1 - sqrt (park_miller_uniform (n, 2024)));
% A sample bunched near 0.2 and 0.8, so the pruning keeps pieces of several orders.
bimodal = sort ([0.2 + 0.08 * sin((1:300)' * 1.3); 0.8 + 0.05 * cos((1:200)' * 0.7)]);
unsorted = mod ((1:257)' * 0.3819660112501051, 1);
withNaN = sorted;
withNaN(350) = NaN;

defaultPenalty = @(d) 0.5 * log (numel (d));
cases = {
  % data,      nBins, penalty,                   maxPolyOrder, why
  sorted,      256,   defaultPenalty(sorted),    n,            'the defaults'
  sorted,      5,     defaultPenalty(sorted),    n,            'nBins not a power of two'
  sorted,      64,    0,                         n,            'penalty 0'
  sorted,      128,   defaultPenalty(sorted),    3,            'maxPolyOrder 3'
  bimodal,     256,   defaultPenalty(bimodal),   500,          'a bimodal sample'
  bimodal,     33,    2.5,                       7,            'bimodal, 33 points, penalty 2.5, order 7'
  unsorted,    256,   defaultPenalty(unsorted),  257,          'unsorted data'
  withNaN,     256,   defaultPenalty(withNaN),   n,            'data with a NaN'
  0.5,         1,     0,                         1,            'one observation'
  zeros(0,1),  4,     1,                         0,            'no observations'
};
for k = 1:rows (cases)
  [data, nBins, penalty, maxPolyOrder, why] = cases{k, :};
  expected = reference_bits (data, nBins, penalty, maxPolyOrder);
  out = pwPolyDensity (data, nBins, penalty, maxPolyOrder);
  expect_equal (size (out), [nBins 1], why);
  expect_equal (numel (expected), nBins, [why ': reference output length']);
  expect_same_bits (out, reshape (hex2num (char (expected)), [], 1), why);
end

% The defaults chosen by the module itself give the library's answer for the
% documented default values.
expected = reference_bits (sorted, 256, 0.5 * log (n), n);
expect_same_bits (pwPolyDensity (sorted), hex2num (char (expected)), 'defaults chosen by the module');

disp ('library comparison: all checks passed');
