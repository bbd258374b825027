#include "observation_reader.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace pwpoly {

namespace {

// Enough to recognise a token; a garbage line of megabytes must not become a
// message of megabytes.
const std::size_t quotedBytes = 32;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// The token between quotes as one line of plain text: printable ASCII as it
// is, every other byte as \xNN, cut after quotedBytes bytes.
std::string quoted(const std::string &line, std::size_t begin, std::size_t end) {
    std::string text = "'";
    for (std::size_t i = begin; i < end && i < begin + quotedBytes; ++i) {
        const unsigned char c = static_cast<unsigned char>(line[i]);
        if (c >= 0x20 && c < 0x7f && c != '\\') {
            text += static_cast<char>(c);
        } else {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned>(c));
            text += escaped;
        }
    }
    if (end - begin > quotedBytes)
        text += "...' (" + std::to_string(end - begin) + " bytes)";
    else
        text += "'";
    return text;
}

// The next line of in, without its '\n', read a block at a time: a NUL byte
// is found in the first block that holds it, so a stream of megabytes
// without a newline is refused at its first bytes, not once read whole.
// False at the end of the input (and on a read error) with nothing read.
bool nextLine(std::istream &in, std::string &line, bool &hasNul) {
    line.clear();
    hasNul = false;
    char block[65536];
    bool any = false;
    for (;;) {
        in.getline(block, sizeof block);
        const std::streamsize got = in.gcount();
        if (got == 0 && in.fail()) return any && !in.bad();  // the end, or a read error
        any = true;
        // getline counts the '\n' it took; a full block took none.
        const bool full =
            in.fail() && !in.eof() && got == static_cast<std::streamsize>(sizeof block) - 1;
        const bool delimited = !in.fail() && !in.eof();
        const std::size_t stored = static_cast<std::size_t>(delimited ? got - 1 : got);
        if (std::memchr(block, '\0', stored)) {
            hasNul = true;
            return true;
        }
        line.append(block, stored);
        if (!full) return true;
        in.clear(in.rdstate() & ~std::ios::failbit);  // the line goes on
    }
}

}  // namespace

bool readObservations(std::istream &in, std::vector<double> &values, std::string &error,
                      const ReaderRules &rules) {
    std::string line;
    long lineNumber = 0;
    bool hasNul = false;
    while ((errno = 0, nextLine(in, line, hasNul))) {
        ++lineNumber;
        auto where = [lineNumber] { return "line " + std::to_string(lineNumber) + ": "; };
        // A NUL would end the number where strtod looks, hiding the rest of the token.
        if (hasNul) {
            error = where() + "contains a NUL byte (not a text file?)";
            return false;
        }
        std::size_t i = lineNumber == 1 && line.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
        const std::size_t lineEnd = std::min(line.find('#'), line.size());
        while (i < lineEnd) {
            if (isBlank(line[i])) {
                ++i;
                continue;
            }
            std::size_t tokenEnd = i;
            while (tokenEnd < lineEnd && !isBlank(line[tokenEnd])) ++tokenEnd;
            // No number has a blank or '#' inside, so strtod stops within the token.
            const char *begin = line.c_str() + i;
            char *end = nullptr;
            errno = 0;
            const double value = std::strtod(begin, &end);
            if (end != line.c_str() + tokenEnd) {
                error = where() + "not a number: " + quoted(line, i, tokenEnd);
                return false;
            }
            // Overflow to +-inf is refused; gradual underflow (ERANGE with a tiny value) is fine.
            if (errno == ERANGE && std::isinf(value)) {
                error = where() + "beyond the range of double: " + quoted(line, i, tokenEnd);
                return false;
            }
            if (!std::isfinite(value) && !rules.acceptNonFinite) {
                error = where() + "not a finite number: " + quoted(line, i, tokenEnd) +
                        " (NaN and infinite values are not observations)";
                return false;
            }
            values.push_back(value);
            i = tokenEnd;
        }
    }
    if (in.bad()) {
        const int cause = errno;
        error = "read error after line " + std::to_string(lineNumber);
        if (cause != 0) error += std::string(": ") + std::strerror(cause);
        return false;
    }
    return true;
}

}  // namespace pwpoly
