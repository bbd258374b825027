// How a host error ends a module call on Windows. The module links its own
// copy of the C and C++ runtime, whose unwinder knows only the module's own
// frames, so no C++ exception can travel from libmex.dll through the module
// to the host. The call ends as a C host ends one: runModuleEntry sets a jump
// point, and the error jumps back to it. The module's frames are left without
// running anything more of them; the gateway calls the host's error operation
// only when it holds nothing that needs releasing.
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host_api.h"

namespace pwpoly {
namespace standin {

namespace {

// The host's state: the jump point of the call in progress (calls nest when a
// module calls back into the host, which this one never does) and the last
// call's message, in fixed storage so that no destructor is skipped.
struct CallFrame {
    std::jmp_buf jump;
    CallFrame *outer;
};
CallFrame *currentCall = nullptr;
char lastError[1024] = "";
char lastIdentifier[256] = "";

void append(const char *text) {
    const std::size_t used = std::strlen(lastError);
    std::strncat(lastError, text, sizeof lastError - 1 - used);
}

[[noreturn]] void jumpOutOfCall() {
    if (!currentCall) {
        std::fprintf(stderr, "stand-in host: error outside a module call: %s\n", lastError);
        std::abort();
    }
    std::longjmp(currentCall->jump, 1);
}

}  // namespace

void endCallWithError(const char *operation, const char *message) {
    lastError[0] = '\0';
    lastIdentifier[0] = '\0';
    if (operation) {
        append(operation);
        append(": ");
    }
    append(message ? message : "");
    jumpOutOfCall();
}

void endCallWithIdentifiedError(const char *identifier, const char *message) {
    lastError[0] = '\0';
    append(message ? message : "");
    lastIdentifier[0] = '\0';
    std::strncat(lastIdentifier, identifier ? identifier : "", sizeof lastIdentifier - 1);
    jumpOutOfCall();
}

bool runModuleEntry(MexEntry entry, int nOutputs, mxArray *outputs[], int nInputs,
                    const mxArray *inputs[]) {
    CallFrame frame;
    frame.outer = currentCall;
    lastError[0] = '\0';
    lastIdentifier[0] = '\0';
    currentCall = &frame;
    if (setjmp(frame.jump) != 0) {
        currentCall = frame.outer;
        return false;
    }
    entry(nOutputs, outputs, nInputs, inputs);
    currentCall = frame.outer;
    return true;
}

const char *callErrorMessage() { return lastError; }
const char *callErrorIdentifier() { return lastIdentifier; }

}  // namespace standin
}  // namespace pwpoly
