// libmex.so / libmex.dll of the stand-in host: the error and print operations.
#include <cstdarg>
#include <cstdio>

#include "host_api.h"
#include "mex.h"

extern "C" {

// The call ends where the host called mexFunction (runModuleEntry), by the
// means of this platform (see endCallWithError).
void mexErrMsgTxt(const char *message) { pwpoly::standin::endCallWithError(nullptr, message); }

void mexErrMsgIdAndTxt(const char *identifier, const char *format, ...) {
    // Fixed storage: on Windows the call ends by longjmp, which runs no destructor.
    char message[1024];
    std::va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(message, sizeof message, format, arguments);
    va_end(arguments);
    pwpoly::standin::endCallWithIdentifiedError(identifier, message);
}

int mexPrintf(const char *format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    const int written = std::vprintf(format, arguments);
    va_end(arguments);
    return written;
}

}  // extern "C"
