% The Octave side of the front end's ISE benchmark (bench/frontend_ise.sh):
% pwPolyDensityFit on the samples of DIR/samples/index.txt (lines
% "base|kind|support|lo|hi|options"), with its defaults ("new", the options
% of the line added) and with the defaults it had before the windows ("old":
% 'Windows', 1, 'Bins', 512, 'MaxPolyOrder', n, 'Atoms', 'none', 'Tails',
% 'none': the plain estimate at the resolution of 512 output points, with
% orders up to n). A sample of kind "ise" writes the estimates at the
% midpoints of the window [lo, hi] (base.new.txt, base.old.txt) and the
% seconds each took; one of kind "step" writes the largest step between
% neighbours of a dense grid inside the window, in units of the peak
% (base.new.step, base.old.step). The ISE samples also get the defaults with
% 'Penalty', 'cv' (base.cv.txt, base.cv.seconds).
%   octave-cli --path <module dir> --path octave frontend_ise.m DIR [K M]
% with K M: only the lines K, K + M, K + 2M, ... (one of M processes).
args = argv ();
if (numel (args) != 1 && numel (args) != 3)
  error ('usage: octave-cli frontend_ise.m DIR [K M]');
end
shard = 1;
shards = 1;
if (numel (args) == 3)
  shard = str2double (args{2});
  shards = str2double (args{3});
end
sizes = load (fullfile (args{1}, 'samples', 'points.txt'));
lines = strsplit (fileread (fullfile (args{1}, 'samples', 'index.txt')), "\n");
lines = lines(! cellfun (@isempty, lines));
warning ('off', 'pwPolyDensityFit:tiedData');
done = 0;
for i = shard:shards:numel (lines)
  fields = strsplit (lines{i}, '|');
  [base, kind, support] = fields{1:3};
  lo = str2double (fields{4});
  hi = str2double (fields{5});
  extra = {};
  if (numel (fields) > 5 && ! isempty (strtrim (fields{6})))
    extra = eval (['{' strtrim(fields{6})(2:end) '}']);
  end
  x = load ([base '.txt']);
  if (strcmp (kind, 'ise'))
    pts = lo + (hi - lo) * (((1:sizes(1))' - 0.5) / sizes(1));
  else
    pts = lo + (hi - lo) * ((1:sizes(2))' / (sizes(2) + 1));
  end
  variants = {{extra{:}}, {'Windows', 1, 'Bins', 512, 'MaxPolyOrder', numel(x), 'Atoms', 'none', ...
                           'Tails', 'none'}};
  names = {'new', 'old'};
  if (strcmp (kind, 'ise'))
    % And the penalty by cross-validation, on the ISE samples only.
    variants{3} = {extra{:}, 'Penalty', 'cv'};
    names{3} = 'cv';
  end
  for j = 1:numel (variants)
    tic;
    f = pwPolyDensityFit (x, pts, 'Support', support, variants{j}{:});
    seconds = toc;
    if (strcmp (kind, 'ise'))
      dlmwrite (sprintf ('%s.%s.txt', base, names{j}), f, 'precision', '%.17g');
      dlmwrite (sprintf ('%s.%s.seconds', base, names{j}), seconds, 'precision', '%.6g');
    else
      dlmwrite (sprintf ('%s.%s.step', base, names{j}), max (abs (diff (f))) / max (f), ...
                'precision', '%.17g');
    end
  end
  done = done + 1;
end
printf ('frontend_ise: %d samples (part %d of %d)\n', done, shard, shards);
