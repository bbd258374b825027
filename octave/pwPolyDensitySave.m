function pwPolyDensitySave(model, file)
%PWPOLYDENSITYSAVE  Save a fitted density model to a text file.
%   PWPOLYDENSITYSAVE(MODEL, FILE)
%
%   Writes the text of MODEL (the fourth output of pwPolyDensityFit, or
%   pwPolyDensityLoad's), byte for byte, to the file FILE, which is
%   replaced if it exists. The text holds every double as a hexadecimal
%   float, so pwPolyDensityLoad(FILE) gives a model with the same bits, and
%   the C library, the Python package and the command-line tool read the
%   same file. The model is checked before anything is written.
%
%   Errors, by identifier: pwPolyDensitySave:badCall (fewer than two
%   inputs), pwPolyDensitySave:badModel, pwPolyDensitySave:badFile
%   (FILE is not a name, or cannot be written), and the module's
%   pwPolyDensityModel:malformedModel for a text that is not a model.
%
%   Example:
%
%     [~, ~, ~, model] = pwPolyDensityFit(randn(1000, 1));
%     pwPolyDensitySave(model, 'normal.pwpoly');
%     same = pwPolyDensityLoad('normal.pwpoly');
%
%   See also pwPolyDensityLoad, pwPolyDensityFit.

  if nargin < 2
    error('pwPolyDensitySave:badCall', 'pwPolyDensitySave needs a model and a file name: pwPolyDensitySave(model, file)');
  end
  text = textOfModel(model, 'pwPolyDensitySave');
  if isa(file, 'string') && isscalar(file)
    file = char(file);
  end
  if ~ischar(file) || size(file, 1) ~= 1
    error('pwPolyDensitySave:badFile', 'file must be a file name');
  end
  % The module reads the text, so that only a model is ever written.
  pwPolyDensityModel('pieces', text);
  [fid, message] = fopen(file, 'w');
  if fid < 0
    error('pwPolyDensitySave:badFile', 'cannot write %s: %s', file, message);
  end
  count = fwrite(fid, text, 'char');
  status = fclose(fid);
  if count ~= numel(text) || status ~= 0
    error('pwPolyDensitySave:badFile', 'could not write all of %s', file);
  end
end
