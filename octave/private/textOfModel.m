function text = textOfModel(model, caller)
  % The text of MODEL, a model struct (its field text) or a model's text
  % itself; the module checks the text when it reads it.
  if isstruct(model) && isscalar(model) && isfield(model, 'text')
    text = model.text;
  else
    text = model;
  end
  if isa(text, 'string') && isscalar(text)
    text = char(text);
  end
  if ~ischar(text) || size(text, 1) > 1
    error([caller ':badModel'], ...
          'model must be a model struct (from pwPolyDensityFit or pwPolyDensityLoad) or its text');
  end
end
