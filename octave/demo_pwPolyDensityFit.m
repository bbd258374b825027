% demo_pwPolyDensityFit: the density of raw data with pwPolyDensityFit.
%
% Draws the estimate of 1000 observations of a two-bump mixture, in their
% own units (minutes), over the true density, with a rug of the data, and
% prints a short summary. Runs unchanged in MATLAB and GNU Octave, with the
% compiled module pwPolyDensity and pwPolyDensityFit on the path.
%
% The sample comes from Park and Miller's minimal standard generator and
% the Box-Muller transform, so the demo draws the same sample everywhere.
%
% Environment, optional:
%   PWPOLY_DEMO_PNG  a file to write the picture to (PNG, 900 x 560 pixels);
%                    the figure is then not shown on screen.
%
% See also pwPolyDensityFit, pwPolyDensity.

n = 1000;
state = 20261222;
uniforms = zeros(2 * n, 1);
for k = 1:2 * n
  state = mod(16807 * state, 2147483647);
  uniforms(k) = state / 2147483647;
end
normals = sqrt(-2 * log(uniforms(1:n))) .* cos(2 * pi * uniforms(n+1:end));
first = (1:n)' <= 350;
minutes = 4.3 + 0.4 * normals;
minutes(first) = 2.0 + 0.25 * normals(first);
minutes = minutes(end:-1:1);   % any order will do

gauss = @(t, m, s) exp(-0.5 * ((t - m) / s) .^ 2) / (s * sqrt(2 * pi));
truth = @(t) 0.35 * gauss(t, 2.0, 0.25) + 0.65 * gauss(t, 4.3, 0.4);

[f, xi, info] = pwPolyDensityFit(minutes);
dx = xi(2) - xi(1);
fprintf('pwPolyDensityFit of %d observations (minutes)\n', info.nUsed);
fprintf('  support        [%.4f, %.4f] (the data range and 5 %% margins)\n', info.support);
fprintf('  points         %d, every %.5f minutes\n', info.nBins, dx);
fprintf('  penalty        %.4f (default 0.5*log(n)), maxPolyOrder %d\n', info.penalty, info.maxPolyOrder);
fprintf('  integral       %.6f (sum(f) * spacing)\n', sum(f) * dx);
fprintf('  largest value  %.4f at %.3f minutes (true density there %.4f)\n', ...
        max(f), xi(find(f == max(f), 1)), truth(xi(find(f == max(f), 1))));
if ~all(isfinite(f)) || any(f < -1e-12) || abs(sum(f) * dx - 1) > 0.02
  error('demo_pwPolyDensityFit: the estimate does not look like a density');
end

pngFile = getenv('PWPOLY_DEMO_PNG');
if isempty(pngFile)
  fig = figure();
else
  fig = figure('Visible', 'off');
end
pwPolyDensityFit(minutes);             % no output: the estimate and a rug
hold on;
plot(xi, truth(xi), 'k--', 'LineWidth', 1);
hold off;
xlabel('minutes (ticks: the observations)');
title(sprintf('pwPolyDensityFit of %d raw observations', info.nUsed));
legend({'pwPolyDensityFit', 'observations', 'true density'}, 'Location', 'northwest');
if ~isempty(pngFile)
  set(fig, 'PaperUnits', 'inches', 'PaperPosition', [0 0 9 5.6]);
  print(fig, pngFile, '-dpng', '-r100');
  close(fig);
  if exist(pngFile, 'file') ~= 2
    error('demo_pwPolyDensityFit: print wrote no picture to %s', pngFile);
  end
  fprintf('  picture        %s\n', pngFile);
end
