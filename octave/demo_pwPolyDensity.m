% demo_pwPolyDensity: the density estimate of the bundled sample in Octave.
%
% Run from a shell (scripts/run-demo.sh does this after building):
%
%   octave-cli --no-gui --norc --no-history --path build octave/demo_pwPolyDensity.m
%
% It reads data/sample.txt (sorted observations in [0, 1], one per line),
% calls pwPolyDensity with its defaults, prints a summary beside the sample's
% true density and, where Octave can plot without a display (the gnuplot
% toolkit with Debian's gnuplot package), writes the plot to
% build/pwPolyDensity-demo.png. A failed plot is reported and is not an error.
%
% Environment, all optional:
%   PWPOLY_DEMO_DATA  the sample file (default: data/sample.txt of the checkout)
%   PWPOLY_DEMO_PNG   the picture to write (default: build/pwPolyDensity-demo.png
%                     of the checkout); "none" writes no picture
%
% See also pwPolyDensity, pwPolyDensityFit, demo_pwPolyDensityFit.

here = fileparts (mfilename ('fullpath'));
checkout = fileparts (here);

dataFile = getenv ('PWPOLY_DEMO_DATA');
if (isempty (dataFile))
  dataFile = fullfile (checkout, 'data', 'sample.txt');
end
pngFile = getenv ('PWPOLY_DEMO_PNG');
if (isempty (pngFile))
  pngFile = fullfile (checkout, 'build', 'pwPolyDensity-demo.png');
end

if (exist ('pwPolyDensity') != 3)
  error ('demo_pwPolyDensity: pwPolyDensity.mex is not on the path; build it and start Octave with --path <build dir>');
end

fid = fopen (dataFile, 'r');
if (fid < 0)
  error ('demo_pwPolyDensity: cannot open the sample %s', dataFile);
end
data = fscanf (fid, '%f');
fclose (fid);
% The module checks neither order nor range; the demo does, for its own sample.
if (isempty (data) || ! issorted (data) || any (data < 0 | data > 1))
  error ('demo_pwPolyDensity: %s must hold sorted values in [0, 1], one per line', dataFile);
end

n = numel (data);
out = pwPolyDensity (data);          % defaults for nBins, penalty and maxPolyOrder
nBins = numel (out);
penalty = 0.5 * log (n);
points = (0:nBins-1)' / nBins;       % out(i) is the density at (i-1)/nBins

% The density the sample was drawn from (data/README.md).
betaDensity = @(x, a, b) x.^(a-1) .* (1-x).^(b-1) / beta (a, b);
trueDensity = @(x) 0.6 * betaDensity (x, 2, 6) + 0.4 * betaDensity (x, 9, 3);

printf ('pwPolyDensity demo on %s\n', dataFile);
printf ('  observations n        %d\n', n);
printf ('  output points nBins   %d (default: largest power of two not above n)\n', nBins);
printf ('  penalty               %.6g (default: 0.5*log(n))\n', penalty);
printf ('  maxPolyOrder          %d (default: n)\n', n);
printf ('  integral, mean(out)   %.6f\n', mean (out));
printf ('  largest value         %.4f at x = %.4f\n', max (out), points(find (out == max (out), 1)));
printf ('\n         x   estimate   true density\n');
for x = [0.05 0.17 0.35 0.5 0.65 0.8 0.95]
  i = round (x * nBins) + 1;
  printf ('  %8.4f   %8.4f   %8.4f\n', points(i), out(i), trueDensity (points(i)));
end

% The estimate of a sample in [0, 1] is a density: finite, non-negative (up
% to rounding) and integrating to about one on the output points.
if (! all (isfinite (out)) || any (out < -1e-12) || abs (mean (out) - 1) > 0.05)
  error ('demo_pwPolyDensity: the estimate does not look like a density (mean %g)', mean (out));
end

if (strcmp (pngFile, 'none'))
  printf ('\nplot: not requested\n');
else
  try
    % Only a toolkit that renders without a display will do in octave-cli.
    if (! any (strcmp (available_graphics_toolkits (), 'gnuplot')))
      error ('the gnuplot graphics toolkit is not available');
    end
    [status, ~] = system ('gnuplot --version');
    if (status != 0)
      error ('the gnuplot program is not installed');
    end
    % gnuplot is the toolkit that works without a display; its "discouraged"
    % notice is not news to a demo that chose it for that reason.
    warning ('off', 'Octave:gnuplot-graphics');
    graphics_toolkit ('gnuplot');
    fig = figure ('visible', 'off');
    fine = linspace (0, 1, 501);
    hEstimate = plot (points, out, 'b-', 'linewidth', 2);   % the values at (i-1)/nBins
    hold on;
    hTrue = plot (fine, trueDensity (fine), 'k--', 'linewidth', 1);
    % A rug of the observations: one short tick each, NaN-separated.
    rugX = [data'; data'; NaN(1, n)];
    rugY = repmat ([-0.09; -0.02; NaN], 1, n);
    plot (rugX(:), rugY(:), 'r-');
    hold off;
    xlim ([0 1]);
    top = 1.3 * max ([out; trueDensity(fine)']);    % room for the legend
    ylim ([-0.1, top]);
    xlabel ('x (ticks below the curves: the observations)');
    ylabel ('density');
    title (sprintf ('pwPolyDensity of %d observations (nBins %d, penalty %.3g)', n, nBins, penalty));
    legend ([hEstimate, hTrue], {'estimate', 'true density'}, 'location', 'northeast');
    legend ('boxoff');
    pngDir = fileparts (pngFile);
    if (! isempty (pngDir) && ! exist (pngDir, 'dir'))
      mkdir (pngDir);
    end
    print (fig, pngFile, '-dpng', '-S900,560');
    close (fig);
    if (! exist (pngFile, 'file'))
      error ('print wrote no file');
    end
    printf ('\nplot: written to %s\n', pngFile);
  catch err
    close all;
    printf ('\nplot: not written (%s); the summary above is the result\n', err.message);
  end
end
