// pwpoly-standin-host: calls a MEX module through the stand-in host, as the
// host's language would: out = pwPolyDensity(data, nBins, penalty, maxPolyOrder).
#ifdef _WIN32
#define NOMINMAX
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "observation_reader.h"
#include "standin_harness.h"

namespace {

// The module file of this platform's host.
#ifdef _WIN32
const char *const moduleFileName = "pwPolyDensity.mexw32";
#else
const char *const moduleFileName = "pwPolyDensity.mexa64";
#endif

const char *const usage =
    "Usage: pwpoly-standin-host [options] [FILE]\n"
    "\n"
    "Loads the MEX module (default: pwPolyDensity.mexa64, on Windows\n"
    "pwPolyDensity.mexw32, beside this program)\n"
    "into the stand-in host and calls it as out = pwPolyDensity(data, nBins,\n"
    "penalty, maxPolyOrder), data being the column of numbers read from FILE\n"
    "(standard input when FILE is absent or '-'; read as pwpoly-density reads\n"
    "them, except that 'nan' and 'inf' are passed on, as a host would pass\n"
    "them). Prints one line per element of out: the position i/nBins and the\n"
    "value, with 17 significant digits.\n"
    "An error that ends the call is printed on standard error (exit status 1).\n"
    "\n"
    "Options:\n"
    "  --bins X        input 2, nBins (any number: the module truncates it)\n"
    "  --penalty X     input 3, penalty\n"
    "  --max-order X   input 4, maxPolyOrder (inf for no limit)\n"
    "                  X = [] passes an empty array, which selects the default;\n"
    "                  a later input given alone gets [] in the earlier places\n"
    "  --module PATH   the module file to load\n"
    "  --version       print the module's mexVersion() and exit (Windows modules\n"
    "                  have none)\n"
    "  --help          print this text\n";

int fail(const std::string &message) {
    std::fprintf(stderr, "pwpoly-standin-host: %s\n", message.c_str());
    return 2;
}

std::string besideThisProgram(const char *name) {
#ifdef _WIN32
    std::vector<char> path(32768, '\0');
    const DWORD length = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0 || length >= path.size()) return name;
    std::string self(path.data(), length);
    const std::size_t slash = self.find_last_of("\\/");
#else
    std::vector<char> path(PATH_MAX + 1, '\0');
    const ssize_t length = readlink("/proc/self/exe", path.data(), PATH_MAX);
    if (length <= 0) return name;
    std::string self(path.data(), static_cast<std::size_t>(length));
    const std::size_t slash = self.rfind('/');
#endif
    return slash == std::string::npos ? name : self.substr(0, slash + 1) + name;
}

bool parseValue(const char *text, bool &empty, double &value) {
    empty = std::strcmp(text, "[]") == 0;
    if (empty) return true;
    char *end = nullptr;
    value = std::strtod(text, &end);
    return end != text && *end == '\0';
}

}  // namespace

int main(int argc, char **argv) {
    using namespace pwpoly::standin;
    std::string modulePath = besideThisProgram(moduleFileName);
    const char *path = nullptr;
    bool printVersion = false;
    // Inputs 2..4: given?, empty?, value.
    bool given[3] = {false, false, false}, empty[3] = {false, false, false};
    double value[3] = {0, 0, 0};

    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const int slot = arg == "--bins"        ? 0
                         : arg == "--penalty"   ? 1
                         : arg == "--max-order" ? 2
                                                : -1;
        if (arg == "--help" || arg == "-h") {
            std::fputs(usage, stdout);
            return 0;
        } else if (arg == "--version") {
            printVersion = true;
        } else if (arg == "--module") {
            if (i + 1 >= argc) return fail("--module needs a path");
            modulePath = argv[++i];
        } else if (slot >= 0) {
            if (i + 1 >= argc) return fail(arg + " needs a value");
            if (!parseValue(argv[++i], empty[slot], value[slot]))
                return fail(arg + " needs a number or [], got '" + argv[i] + "'");
            given[slot] = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return fail("unknown option '" + arg + "' (see --help)");
        } else if (path) {
            return fail("only one input file may be given");
        } else {
            path = argv[i];
        }
    }

    Module module;
    std::string error;
    if (!loadModule(modulePath, module, error)) return fail("cannot load the module: " + error);
    if (printVersion) {
        std::printf("%s\n", module.mexVersion ? module.mexVersion() : "(no mexVersion)");
        unloadModule(module);
        return 0;
    }

    std::vector<double> data;
    const bool fromStdin = !path || std::strcmp(path, "-") == 0;
    const std::string source = fromStdin ? "standard input" : path;
    bool read = false;
    // The module accepts NaN and infinite data; so does its stand-in host.
    pwpoly::ReaderRules rules;
    rules.acceptNonFinite = true;
    if (fromStdin) {
        read = pwpoly::readObservations(std::cin, data, error, rules);
    } else {
        std::ifstream file(path);
        if (!file) return fail("cannot open '" + source + "': " + std::strerror(errno));
        read = pwpoly::readObservations(file, data, error, rules);
    }
    if (!read) return fail(source + ": " + error);
    if (data.size() > static_cast<std::size_t>(INT_MAX)) return fail("too many observations");

    int nInputs = 1;
    for (int slot = 0; slot < 3; ++slot)
        if (given[slot]) nInputs = slot + 2;
    std::vector<ArrayPtr> arrays;
    arrays.push_back(makeColumn(data));
    for (int slot = 0; slot + 2 <= nInputs; ++slot)
        arrays.push_back(given[slot] && !empty[slot] ? makeScalar(value[slot])
                                                     : makeDoubleArray({0, 0}, {}));
    std::vector<const mxArray *> inputs;
    for (const ArrayPtr &array : arrays) inputs.push_back(array.get());

    CallResult result = callModule(module, 1, inputs);
    if (result.failed) {
        std::fprintf(stderr, "Error using pwPolyDensity\n%s\n", result.error.c_str());
        result.outputs.clear();
        arrays.clear();
        unloadModule(module);
        return 1;
    }
    const std::vector<double> out = valuesOf(result.outputs[0].get());
    const double nBins = static_cast<double>(out.size());
    for (std::size_t i = 0; i < out.size(); ++i)
        std::printf("%.17g %.17g\n", static_cast<double>(i) / nBins, out[i]);
    result.outputs.clear();
    arrays.clear();
    unloadModule(module);
    return std::fflush(stdout) == 0 ? 0 : fail("cannot write the output");
}
