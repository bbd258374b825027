// Loading a module on ELF systems: dlopen, the entry points by their plain
// names.
#include <dlfcn.h>

#include "standin_harness.h"

namespace pwpoly {
namespace standin {

bool loadModule(const std::string &path, Module &module, std::string &error) {
    // Bind everything at load time, as a host does, so a missing host
    // operation shows here and not in the middle of a call.
    void *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char *reason = dlerror();
        error = reason ? reason : "dlopen failed";
        return false;
    }
    void *entry = dlsym(handle, "mexFunction");
    if (!entry) {
        error = path + ": no mexFunction";
        dlclose(handle);
        return false;
    }
    module.handle = handle;
    module.mexFunction = reinterpret_cast<MexFunction>(entry);
    module.mexVersion = reinterpret_cast<MexVersion>(dlsym(handle, "mexVersion"));
    return true;
}

void unloadModule(Module &module) {
    if (module.handle) dlclose(module.handle);
    module = Module{};
}

}  // namespace standin
}  // namespace pwpoly
