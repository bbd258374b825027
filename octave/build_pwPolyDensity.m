function moduleFile = build_pwPolyDensity(outDir)
%BUILD_PWPOLYDENSITY  Build the compiled modules pwPolyDensity and pwPolyDensityModel.
%   BUILD_PWPOLYDENSITY builds the modules into the folder 'pwPolyDensity' of
%   the current folder.
%   BUILD_PWPOLYDENSITY(OUTDIR) builds them into OUTDIR (created if missing).
%   MODULEFILE = BUILD_PWPOLYDENSITY(...) returns the file name of the module
%   pwPolyDensity.
%
%   Run it from a checkout of the sources (this file lies in its octave/
%   folder). OUTDIR then holds a complete toolbox folder and nothing else:
%   the modules (pwPolyDensity.mex and pwPolyDensityModel.mex in GNU Octave,
%   .<mexext> in MATLAB), their help files pwPolyDensity.m and
%   pwPolyDensityModel.m, pwPolyDensityFit.m, the model's functions
%   pwPolyDensityEval.m, pwPolyDensityDraw.m, pwPolyDensitySave.m,
%   pwPolyDensityLoad.m and pwPolyDensityToPP.m with their folder private/,
%   Contents.m, the self-tests pwPolyDensity_tests.m and
%   demo_pwPolyDensityFit.m.
%   Put OUTDIR on the path with addpath(OUTDIR). The object files are made
%   in a temporary folder, which is removed.
%
%   GNU Octave: the module is built with mkoctfile --mex.
%   MATLAB: the module is built with mex and the selected C++ compiler
%   (mex -setup C++): gcc or clang on Linux and macOS, MinGW-w64 or
%   Microsoft Visual C++ on Windows.
%
%   The results are the same to the last bit on every build because the
%   order of every floating-point operation is fixed, so the compiler flags
%   are fixed too. With gcc and clang (mkoctfile, or mex through its
%   variables CFLAGS, CXXFLAGS, COPTIMFLAGS and CXXOPTIMFLAGS, which are
%   replaced, not extended): -O2 -ffp-contract=off, and -msse2
%   -mfpmath=sse on 32-bit x86, so that no multiply and add are fused and
%   no x87 80-bit arithmetic is used; never -ffast-math, -Ofast or
%   -march=native. With Microsoft Visual C++ (COMPFLAGS and OPTIMFLAGS):
%   /O2 /fp:precise, which contracts nothing. On x86-64 with gcc or clang
%   the inner loops' AVX2 copy is compiled with -mavx2 and their fused
%   multiply-add copy with -mavx2 -mfma, and the library chooses one at run
%   time where the processor has them; fused values only ever enter error
%   bounds, so the estimate has the same bits either way.
%
%   Example:
%
%     cd pwPolyDensity-checkout/octave
%     build_pwPolyDensity('~/toolboxes/pwPolyDensity')
%     addpath('~/toolboxes/pwPolyDensity')
%     [f, xi] = pwPolyDensityFit(randn(1000, 1));
%
%   See also pwPolyDensity, pwPolyDensityFit, mex, mkoctfile.

  if nargin < 1 || isempty(outDir)
    outDir = fullfile(pwd, 'pwPolyDensity');
  end
  if ~ischar(outDir)
    error('build_pwPolyDensity:badFolder', 'OUTDIR must be a folder name');
  end

  here = fileparts(mfilename('fullpath'));
  checkout = fileparts(here);
  [sources, modelSources] = moduleSources(checkout);
  includes = {['-I' fullfile(checkout, 'include')], ...
              ['-I' fullfile(checkout, 'src', 'estimator')], ...
              ['-I' fullfile(checkout, 'src', 'model')], ...
              ['-I' fullfile(checkout, 'src', 'gateway')]};

  if ~exist(outDir, 'dir')
    [ok, message] = mkdir(outDir);
    if ~ok
      error('build_pwPolyDensity:badFolder', 'cannot create %s: %s', outDir, message);
    end
  end

  modules = {'pwPolyDensity', sources; 'pwPolyDensityModel', modelSources};
  if exist('OCTAVE_VERSION', 'builtin') ~= 0
    moduleFile = buildWithMkoctfile(modules, includes, here, outDir);
  else
    moduleFile = buildWithMex(modules, includes, outDir);
  end

  % The toolbox's M-files beside the modules (a help file must lie in its
  % module's folder for help pwPolyDensity to find it).
  mfiles = {'pwPolyDensity.m', 'pwPolyDensityModel.m', 'pwPolyDensityFit.m', ...
            'pwPolyDensityEval.m', 'pwPolyDensityDraw.m', 'pwPolyDensitySave.m', ...
            'pwPolyDensityLoad.m', 'pwPolyDensityToPP.m', 'Contents.m', ...
            'pwPolyDensity_tests.m', 'demo_pwPolyDensityFit.m'};
  for i = 1:numel(mfiles)
    from = fullfile(here, mfiles{i});
    to = fullfile(outDir, mfiles{i});
    if ~strcmp(from, to)
      [ok, message] = copyfile(from, to);
      if ~ok
        error('build_pwPolyDensity:copyFailed', 'cannot copy %s: %s', from, message);
      end
    end
  end
  % The front end's private functions, in the folder private/ beside it.
  privateFrom = fullfile(here, 'private');
  privateTo = fullfile(outDir, 'private');
  if ~strcmp(privateFrom, privateTo)
    if ~exist(privateTo, 'dir')
      mkdir(privateTo);
    end
    listing = dir(fullfile(privateFrom, '*.m'));
    for i = 1:numel(listing)
      [ok, message] = copyfile(fullfile(privateFrom, listing(i).name), privateTo);
      if ~ok
        error('build_pwPolyDensity:copyFailed', 'cannot copy %s: %s', listing(i).name, message);
      end
    end
  end
  fprintf('build_pwPolyDensity: built %s and %s\n', moduleFile, ...
          strrep(moduleFile, 'pwPolyDensity.', 'pwPolyDensityModel.'));
end

function [sources, modelSources] = moduleSources(checkout)
  % Each module: its gateway's two files and every source of the estimator,
  % whose stages live in folders of their own; the model module also every
  % source of the model library.
  gateway = fullfile(checkout, 'src', 'gateway');
  estimator = sourcesBelow(fullfile(checkout, 'src', 'estimator'));
  sources = [{fullfile(gateway, 'mex_gateway.cpp'), fullfile(gateway, 'gateway_logic.cpp')}, ...
             estimator];
  modelSources = [{fullfile(gateway, 'model_gateway.cpp'), ...
                   fullfile(gateway, 'model_gateway_logic.cpp')}, ...
                  sourcesBelow(fullfile(checkout, 'src', 'model')), estimator];
  every = [sources, modelSources];
  if numel(modelSources) == 2 + numel(estimator)
    error('build_pwPolyDensity:noSources', ...
          'no model sources in %s: run build_pwPolyDensity from a checkout of the sources', ...
          fullfile(checkout, 'src', 'model'));
  end
  for i = 1:numel(every)
    if ~exist(every{i}, 'file')
      error('build_pwPolyDensity:noSources', ...
            'missing %s: run build_pwPolyDensity from a checkout of the sources', every{i});
    end
  end
end

function sources = sourcesBelow(folder)
  % Every .cpp file in FOLDER and its sub-folders, in a fixed order.
  sources = {};
  entries = dir(folder);
  names = sort({entries.name});
  for i = 1:numel(names)
    name = names{i};
    path = fullfile(folder, name);
    if name(1) == '.'
      continue;
    elseif exist(path, 'dir')
      sources = [sources, sourcesBelow(path)]; %#ok<AGROW>
    elseif numel(name) > 4 && strcmp(name(end-3:end), '.cpp')
      sources{end+1} = path; %#ok<AGROW>
    end
  end
end

function flags = arithmeticFlags(machine)
  % MACHINE: the target's name (Octave's computer(), MATLAB's computer('arch')).
  flags = {'-O2', '-ffp-contract=off'};
  if ~isempty(regexp(machine, '^(i[3-6]86|x86-|glnx86$|win32$|maci$)', 'once'))
    flags = [flags, {'-msse2', '-mfpmath=sse'}];
  end
end

function flags = fileFlags(source, machine)
  % The inner loops have one copy per instruction-set level, each in its own
  % file that needs its instructions enabled on x86-64 (the library picks a
  % copy at run time); every other file is built with the common flags only.
  flags = {};
  [~, name] = fileparts(source);
  if isempty(regexp(machine, '^(x86_64|glnxa64$|maci64$|win64$)', 'once'))
    return;
  end
  if strcmp(name, 'kernels_avx2')
    flags = {'-mavx2'};
  elseif strcmp(name, 'kernels_avx2_fma')
    flags = {'-mavx2', '-mfma'};
  end
end

function moduleFile = buildWithMkoctfile(modules, includes, here, outDir)
  machine = computer();
  flags = arithmeticFlags(machine);
  if ~isempty(strfind(mkoctfile('-p', 'CXX'), 'g++'))
    % g++'s note on the vector types' calling convention concerns calls
    % between differently compiled files, which the module does not make.
    flags{end+1} = '-Wno-psabi';
  end
  flagText = sprintf('%s ', flags{:});
  % mkoctfile adds its configured CFLAGS/CXXFLAGS (Debian: -g -O2 and
  % hardening) unless the environment sets them: these replace them.
  saved = {getenv('CXXFLAGS'), getenv('CFLAGS')};
  setenv('CXXFLAGS', [flagText '-std=c++17']);
  setenv('CFLAGS', flagText);
  objDir = tempname();
  mkdir(objDir);
  cleanup = onCleanup(@() restoreAndRemove(saved, objDir));

  % Each source is compiled once; the estimator's objects go into both modules.
  sources = distinctSources(modules);
  objectOf = containers.Map();
  for i = 1:numel(sources)
    [~, name] = fileparts(sources{i});
    object = fullfile(objDir, sprintf('%02d_%s.o', i, name));
    extra = fileFlags(sources{i}, machine);
    runMkoctfile([{'--mex', '-c'}, flags, extra, includes, {'-o', object, sources{i}}]);
    objectOf(sources{i}) = object;
  end
  link = [{'--mex'}, flags];
  if isunix() && ~ismac()
    % GNU ld: each module exports mexFunction only.
    link{end+1} = ['-Wl,--version-script=' fullfile(here, 'octave_exports.map')];
  end
  for m = 1:size(modules, 1)
    objects = cellfun(@(source) objectOf(source), modules{m, 2}, 'UniformOutput', false);
    file = fullfile(outDir, [modules{m, 1} '.mex']);
    runMkoctfile([link, {'-o', file}, objects]);
    if m == 1
      moduleFile = file;
    end
  end
  clear cleanup;
end

function runMkoctfile(args)
  [output, status] = mkoctfile(args{:});
  if status ~= 0
    error('build_pwPolyDensity:compileFailed', 'mkoctfile %s failed:\n%s', ...
          sprintf('%s ', args{:}), output);
  end
end

function restoreAndRemove(saved, objDir)
  setenv('CXXFLAGS', saved{1});
  setenv('CFLAGS', saved{2});
  if exist(objDir, 'dir')
    rmdir(objDir, 's');
  end
end

function moduleFile = buildWithMex(modules, includes, outDir)
  % MATLAB. Not run by the project's tests (MATLAB is not on the build
  % machines); the flags are those of the Octave and CMake builds.
  arch = computer('arch');
  compiler = mex.getCompilerConfigurations('C++', 'Selected');
  if isempty(compiler)
    error('build_pwPolyDensity:noCompiler', 'no C++ compiler is selected: run mex -setup C++');
  end
  if ~isempty(strfind(lower(compiler(1).ShortName), 'msvc'))
    % Visual C++ contracts no multiply and add under /fp:precise.
    variables = {'COMPFLAGS=$COMPFLAGS /std:c++17 /fp:precise', 'OPTIMFLAGS=/O2 /DNDEBUG'};
    perFile = false;
  else
    flags = arithmeticFlags(arch);
    flagText = sprintf('%s ', flags{:});
    % CFLAGS/CXXFLAGS keep mex's own options (-fPIC, the API defines) and add
    % the fixed ones; the OPTIMFLAGS are replaced, so no -O3 or other
    % optimisation option of the configuration remains.
    variables = {['CFLAGS=$CFLAGS ' flagText], ...
                 ['CXXFLAGS=$CXXFLAGS -std=c++17 ' flagText], ...
                 ['COPTIMFLAGS=' flagText '-DNDEBUG'], ...
                 ['CXXOPTIMFLAGS=' flagText '-DNDEBUG']};
    perFile = true;
  end
  objDir = tempname();
  mkdir(objDir);
  cleanup = onCleanup(@() rmdir(objDir, 's'));
  sources = distinctSources(modules);
  objectOf = containers.Map();
  for i = 1:numel(sources)
    extra = {};
    if perFile
      machineFlags = fileFlags(sources{i}, arch);
      if ~isempty(machineFlags)
        extra = {['CXXFLAGS=$CXXFLAGS -std=c++17 ' flagText sprintf('%s ', machineFlags{:})]};
      end
    end
    mex('-c', '-outdir', objDir, variables{:}, extra{:}, includes{:}, sources{i});
    [~, name] = fileparts(sources{i});
    found = dir(fullfile(objDir, [name '.o*']));
    if isempty(found)
      found = dir(fullfile(objDir, [name '.obj']));
    end
    objectOf(sources{i}) = fullfile(objDir, found(1).name);
  end
  % mex adds MATLAB's own version unit and export list (mexFunction, and
  % mexVersion where the platform has it).
  for m = 1:size(modules, 1)
    objects = cellfun(@(source) objectOf(source), modules{m, 2}, 'UniformOutput', false);
    mex('-output', modules{m, 1}, '-outdir', outDir, variables{:}, objects{:});
  end
  moduleFile = fullfile(outDir, ['pwPolyDensity.' mexext]);
  clear cleanup;
end

function sources = distinctSources(modules)
  % Every module's sources, each once, in the order of their first use.
  sources = {};
  for m = 1:size(modules, 1)
    for i = 1:numel(modules{m, 2})
      if ~any(strcmp(sources, modules{m, 2}{i}))
        sources{end+1} = modules{m, 2}{i}; %#ok<AGROW>
      end
    end
  end
end
