// What pwPolyDensity.mexa64 exports and how it binds to the host, as a host's
// loader and `readelf --dyn-syms` see it.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct DynamicSymbol {
    std::string name;  // with its version, as readelf prints it (mexFunction@@MEX)
    std::string type;
    bool defined;
};

// The module's dynamic symbols, read with readelf.
std::vector<DynamicSymbol> dynamicSymbols() {
    const std::string command =
        std::string("'") + PWPOLY_READELF + "' --dyn-syms -W '" + PWPOLY_MODULE_FILE + "'";
    std::vector<DynamicSymbol> symbols;
    FILE *pipe = popen(command.c_str(), "r");
    if (!pipe) return symbols;
    char line[4096];
    while (std::fgets(line, sizeof line, pipe)) {
        // Num: Value Size Type Bind Vis Ndx Name [(version index)]
        std::istringstream fields(line);
        std::string num, value, size, type, bind, vis, ndx, name;
        if (!(fields >> num >> value >> size >> type >> bind >> vis >> ndx >> name)) continue;
        if (num.empty() || num.back() != ':' || num == "Num:") continue;
        symbols.push_back({name, type, ndx != "UND"});
    }
    pclose(pipe);
    return symbols;
}

TEST(ModuleExports, OnlyMexFunctionAndMexVersionAreDefinedBothAtNodeMex) {
    std::set<std::string> defined;
    for (const DynamicSymbol &symbol : dynamicSymbols()) {
        // The linker records the version node itself as an absolute symbol
        // named MEX; it is no entry point.
        if (!symbol.defined || (symbol.name == "MEX" && symbol.type == "OBJECT")) continue;
        defined.insert(symbol.name);
    }
    EXPECT_EQ(defined, (std::set<std::string>{"mexFunction@@MEX", "mexVersion@@MEX"}));
}

TEST(ModuleExports, HostOperationsAreBoundByPlainNameAtVersion7) {
    const std::set<std::string> expected = {"mxGetPr@v7.0",         "mxGetNumberOfDimensions@v7.0",
                                            "mxGetDimensions@v7.0", "mxGetNumberOfElements@v7.0",
                                            "mxGetN@v7.0",          "mxCreateDoubleMatrix@v7.0",
                                            "mxIsDouble@v7.0",      "mxIsComplex@v7.0",
                                            "mxIsSparse@v7.0",      "mexErrMsgTxt@v7.0"};
    std::set<std::string> hostOperations;
    for (const DynamicSymbol &symbol : dynamicSymbols()) {
        if (symbol.defined) continue;
        if (symbol.name.rfind("mx", 0) == 0 || symbol.name.rfind("mex", 0) == 0 ||
            symbol.name.rfind("mat", 0) == 0)
            hostOperations.insert(symbol.name);
    }
    EXPECT_EQ(hostOperations, expected);
}

TEST(ModuleExports, ModuleRecordsTheMxMexAndMatFileLibrariesItLinks) {
    const std::string command =
        std::string("'") + PWPOLY_READELF + "' -d -W '" + PWPOLY_MODULE_FILE + "'";
    std::set<std::string> needed;
    FILE *pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char line[4096];
    while (std::fgets(line, sizeof line, pipe)) {
        const std::string text = line;
        const std::size_t open = text.find("Shared library: [");
        if (text.find("(NEEDED)") == std::string::npos || open == std::string::npos) continue;
        const std::size_t start = open + std::strlen("Shared library: [");
        needed.insert(text.substr(start, text.find(']', start) - start));
    }
    pclose(pipe);
    // libmat.so is recorded although the module calls nothing in it.
    for (const char *library : {"libmx.so", "libmex.so", "libmat.so"})
        EXPECT_EQ(needed.count(library), 1u) << library;
}

TEST(ModuleExports, LoaderFindsTheEntryPointsAtVersionMexAndNothingInternal) {
    void *handle = dlopen(PWPOLY_MODULE_FILE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    EXPECT_NE(dlvsym(handle, "mexFunction", "MEX"), nullptr);
    EXPECT_NE(dlvsym(handle, "mexVersion", "MEX"), nullptr);
    EXPECT_EQ(dlvsym(handle, "mexFunction", "v7.0"), nullptr);
    // The estimator and the gateway's logic stay internal to the module.
    for (const char *internal : {"computeDensity", "computeDensityChecked",
                                 "_ZN6pwpoly9checkCallEiPKNS_10InputFactsE", "version"})
        EXPECT_EQ(dlsym(handle, internal), nullptr) << internal;
    dlclose(handle);
}

}  // namespace
