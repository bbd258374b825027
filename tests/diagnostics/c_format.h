// The C formatter's own text of one conversion, for building expected dumps
// independently of the code under test.
#ifndef PWPOLY_TESTS_DIAGNOSTICS_C_FORMAT_H
#define PWPOLY_TESTS_DIAGNOSTICS_C_FORMAT_H

#include <cstdio>
#include <string>

namespace pwpoly_test {

inline std::string formatted(const char *format, double value) {
    char text[512];  // one %f of any double takes at most 317 characters
    const int length = std::snprintf(text, sizeof text, format, value);
    return std::string(text, length > 0 ? static_cast<size_t>(length) : 0);
}

}  // namespace pwpoly_test

#endif
