// Loading a module on Windows: LoadLibrary, and the entry point under the
// name a Windows x86 module exports it, _mexFunction. Windows modules have no
// mexVersion. The module's imports of libmx.dll and libmex.dll resolve to the
// stand-in's DLLs, which this process has loaded already.
#define NOMINMAX
#include <windows.h>

#include "standin_harness.h"

namespace pwpoly {
namespace standin {

namespace {

std::string lastErrorText() {
    const DWORD code = GetLastError();
    char *text = nullptr;
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<char *>(&text), 0, nullptr);
    std::string message = length ? std::string(text, length) : "error " + std::to_string(code);
    if (text) LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r'))
        message.pop_back();
    return message;
}

}  // namespace

bool loadModule(const std::string &path, Module &module, std::string &error) {
    // The module's own directory is searched for its dependencies, as a host
    // loading a module by its full path does.
    HMODULE handle = LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!handle) {
        error = path + ": " + lastErrorText();
        return false;
    }
    FARPROC entry = GetProcAddress(handle, "_mexFunction");
    if (!entry) {
        error = path + ": no _mexFunction";
        FreeLibrary(handle);
        return false;
    }
    module.handle = handle;
    module.mexFunction = reinterpret_cast<MexFunction>(reinterpret_cast<void *>(entry));
    module.mexVersion = nullptr;
    return true;
}

void unloadModule(Module &module) {
    if (module.handle) FreeLibrary(static_cast<HMODULE>(module.handle));
    module = Module{};
}

}  // namespace standin
}  // namespace pwpoly
