// Test double of the host's console print: mexPrintf appends the formatted
// text here instead of writing to a console, so a test can read it back.
#ifndef PWPOLY_TESTS_DIAGNOSTICS_MEX_PRINT_CAPTURE_H
#define PWPOLY_TESTS_DIAGNOSTICS_MEX_PRINT_CAPTURE_H

#include <string>

namespace pwpoly_test {

struct CapturedPrints {
    std::string text;  // everything printed since the last reset
    int calls = 0;     // number of mexPrintf calls since the last reset
};

// The capture buffer; reset it at the start of every test that reads it.
CapturedPrints &capturedPrints();
void resetCapturedPrints();

}  // namespace pwpoly_test

#endif
