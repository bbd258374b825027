function which = functionNamed(name, caller)
  % The module's name of a 'Function' value: ksdensity's names (pdf, cdf,
  % survivor, icdf, cumhazard), and logpdf and isf; case-insensitive.
  if isa(name, 'string') && isscalar(name)
    name = char(name);
  end
  names = {'pdf', 'pdf'; 'cdf', 'cdf'; 'survivor', 'sf'; 'icdf', 'ppf'; ...
           'cumhazard', 'cumhazard'; 'logpdf', 'logpdf'; 'isf', 'isf'};
  if ischar(name) && size(name, 1) == 1
    k = find(strcmpi(name, names(:, 1)), 1);
    if ~isempty(k)
      which = names{k, 2};
      return;
    end
  end
  error([caller ':badFunction'], ...
        'Function must be ''pdf'', ''cdf'', ''survivor'', ''icdf'', ''cumhazard'', ''logpdf'' or ''isf''');
end
