// How a host error ends a module call on ELF systems: a C++ exception that
// unwinds through the module's frames (built with unwind tables, sharing the
// host's C++ runtime) to runModuleEntry.
#include <string>

#include "host_api.h"

namespace pwpoly {
namespace standin {

HostError::HostError(const std::string &message) : std::runtime_error(message) {}
HostError::~HostError() = default;

namespace {
std::string lastError;       // the message of the last call that failed
std::string lastIdentifier;  // its identifier; empty for an error without one
}  // namespace

void endCallWithError(const char *operation, const char *message) {
    std::string text = operation ? std::string(operation) + ": " : std::string();
    text += message ? message : "";
    lastIdentifier.clear();
    throw HostError(text);
}

void endCallWithIdentifiedError(const char *identifier, const char *message) {
    lastIdentifier = identifier ? identifier : "";
    throw HostError(message ? message : "");
}

bool runModuleEntry(MexEntry entry, int nOutputs, mxArray *outputs[], int nInputs,
                    const mxArray *inputs[]) {
    lastError.clear();
    lastIdentifier.clear();
    try {
        entry(nOutputs, outputs, nInputs, inputs);
    } catch (const HostError &error) {
        lastError = error.what();
        return false;
    }
    return true;
}

const char *callErrorMessage() { return lastError.c_str(); }
const char *callErrorIdentifier() { return lastIdentifier.c_str(); }

}  // namespace standin
}  // namespace pwpoly
