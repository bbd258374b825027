function model = modelFromText(text)
  % The model struct of a model's text: the text, its source of truth, and
  % read-only fields read from it by the module (which checks the text).
  [pieces, coefficients, info, shifts, windows, atoms] = pwPolyDensityModel('pieces', text);
  lo = info(1);
  hi = info(2);
  S = info(7);
  first = cumsum([1; pieces(:, 4)]);
  components = struct('shift', cell(1, S), 'unitBreaks', [], 'orders', [], ...
                      'coefficients', [], 'scale', [], 'window', [], 'weight', [], ...
                      'share', []);
  for k = 1:S
    idx = find(pieces(:, 1) == k);
    components(k).shift = shifts(k);
    components(k).unitBreaks = [pieces(idx(1), 2), pieces(idx, 3)'];
    components(k).orders = pieces(idx, 4);
    components(k).coefficients = arrayfun(@(i) coefficients(first(i):first(i+1)-1), ...
                                          idx, 'UniformOutput', false);
    components(k).scale = pieces(idx(1), 5);
    % The component's own window in data units (the support itself unless
    % the model is windowed) and its weight.
    components(k).window = windows(k, 1:2);
    components(k).weight = windows(k, 3);
    % Its share of the mass: 1/S, or a mixture part's.
    components(k).share = windows(k, 4);
  end
  model = struct('text', text, 'support', [lo hi], 'nData', info(3), 'nBins', info(4), ...
                 'penalty', info(5), 'maxPolyOrder', info(6), 'shifts', S, ...
                 'breaks', unitToData(components(1).unitBreaks, windows(1, 1), windows(1, 2)), ...
                 'orders', components(1).orders, ...
                 'coefficients', {components(1).coefficients}, ...
                 'components', components, 'atoms', atoms);
end
