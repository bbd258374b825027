function model = pwPolyDensityLoad(file)
%PWPOLYDENSITYLOAD  Load a fitted density model from a text file.
%   MODEL = PWPOLYDENSITYLOAD(FILE)
%
%   Reads the model that pwPolyDensitySave, the C library's
%   pwpolyModelSaveText, the Python package or the command-line tool wrote
%   to FILE, and returns it as pwPolyDensityFit's fourth output is: a struct
%   whose field text is the file's content, with the read-only fields read
%   from it (see pwPolyDensityFit). The compiled model checks the text; a
%   model reloads to the same bits.
%
%   Errors, by identifier: pwPolyDensityLoad:badCall (no input),
%   pwPolyDensityLoad:badFile (FILE is not a name, or
%   cannot be read), and the module's pwPolyDensityModel:malformedModel
%   (with the line and the reason) for a file that holds no model.
%
%   Example:
%
%     model = pwPolyDensityLoad('normal.pwpoly');
%     f = pwPolyDensityEval(model, 0);
%
%   See also pwPolyDensitySave, pwPolyDensityFit, pwPolyDensityEval.

  if nargin < 1
    error('pwPolyDensityLoad:badCall', 'pwPolyDensityLoad needs a file name: pwPolyDensityLoad(file)');
  end
  if isa(file, 'string') && isscalar(file)
    file = char(file);
  end
  if ~ischar(file) || size(file, 1) ~= 1
    error('pwPolyDensityLoad:badFile', 'file must be a file name');
  end
  [fid, message] = fopen(file, 'r');
  if fid < 0
    error('pwPolyDensityLoad:badFile', 'cannot read %s: %s', file, message);
  end
  text = fread(fid, Inf, 'uint8=>char')';
  fclose(fid);
  model = modelFromText(text);
end
