// libmex.so of the stand-in host: the error and print operations.
#include <cstdarg>
#include <cstdio>

#include "host_api.h"
#include "mex.h"

extern "C" {

// The call ends by unwinding to the host's catch around mexFunction; the
// module is C/C++ built with unwind tables, so its frames unwind normally.
void mexErrMsgTxt(const char *message) {
    throw pwpoly::standin::HostError(message ? message : "");
}

int mexPrintf(const char *format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    const int written = std::vprintf(format, arguments);
    va_end(arguments);
    return written;
}

}  // extern "C"
