#include "mex_print_capture.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "mex.h"

namespace pwpoly_test {

CapturedPrints &capturedPrints() {
    static CapturedPrints captured;
    return captured;
}

void resetCapturedPrints() { capturedPrints() = CapturedPrints(); }

}  // namespace pwpoly_test

extern "C" int mexPrintf(const char *format, ...) {
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    pwpoly_test::CapturedPrints &captured = pwpoly_test::capturedPrints();
    ++captured.calls;
    if (length > 0) {
        std::vector<char> text(static_cast<size_t>(length) + 1);
        std::vsnprintf(text.data(), text.size(), format, again);
        captured.text.append(text.data(), static_cast<size_t>(length));
    }
    va_end(again);
    return length;
}
