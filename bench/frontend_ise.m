% The Octave side of the front end's ISE benchmark (bench/frontend_ise.sh):
% pwPolyDensityFit on every sample of DIR/samples/index.txt (lines "base
% density support"), for each Shifts value, writing the points xi to
% base.xi.txt and the estimates to base.pw_S<S>.txt.
%   octave-cli --path <module dir> --path octave frontend_ise.m DIR
args = argv ();
if (numel (args) != 1)
  error ('usage: octave-cli frontend_ise.m DIR');
end
shifts = [1 4 8 16];
fid = fopen (fullfile (args{1}, 'samples', 'index.txt'), 'r');
if (fid < 0)
  error ('frontend_ise: no sample index in %s', args{1});
end
index = textscan (fid, '%s %s %s');
fclose (fid);
[bases, ~, supports] = index{:};
for i = 1:numel (bases)
  x = load ([bases{i} '.txt']);
  for S = shifts
    [f, xi] = pwPolyDensityFit (x, 'Support', supports{i}, 'Shifts', S);
    if (S == shifts(1))
      dlmwrite ([bases{i} '.xi.txt'], xi, 'precision', '%.17g');
    end
    dlmwrite (sprintf ('%s.pw_S%d.txt', bases{i}, S), f, 'precision', '%.17g');
  end
end
printf ('frontend_ise: %d samples, Shifts %s\n', numel (bases), mat2str (shifts));
