/*
 * Takes a double apart into its IEEE 754 sign, 11-bit exponent field and 52-bit fraction to write
 * it as text, and puts those bits together again to read it. No step rounds, as 13 hexadecimal
 * digits hold the fraction exactly. parseHexFloat works strictly from left to right and stores x
 * only once the whole text has been accepted.
 */
#include "hex_float.h"

#include <cstdint>
#include <cstring>

namespace pwpoly {
namespace model {

void appendHexFloat(std::string &out, double x) {
    uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    const bool negative = (bits >> 63) != 0;
    const int field = static_cast<int>((bits >> 52) & 0x7ff);
    uint64_t fraction = bits & ((uint64_t{1} << 52) - 1);
    if (field == 0x7ff) {
        out += fraction != 0 ? "nan" : (negative ? "-inf" : "inf");
        return;
    }
    if (negative) out += '-';
    if (field == 0 && fraction == 0) {
        out += "0x0p+0";
        return;
    }
    out += field == 0 ? "0x0" : "0x1";
    if (fraction != 0) {
        out += '.';
        int digits = 13;
        // Ends because fraction is not 0 here. For 1.5 the fraction is 0x8000000000000: 12 zeros
        // go, one digit is left, and the text becomes 0x1.8p+0.
        while ((fraction & 0xf) == 0) {
            fraction >>= 4;
            --digits;
        }
        for (int d = digits - 1; d >= 0; --d)
            out += "0123456789abcdef"[(fraction >> (4 * d)) & 0xf];
    }
    // Subnormals have field 0 but the exponent of the smallest normal numbers, -1022.
    const int exponent = field == 0 ? -1022 : field - 1023;
    out += 'p';
    out += exponent < 0 ? '-' : '+';
    out += std::to_string(exponent < 0 ? -exponent : exponent);
}

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

bool parseHexFloat(const char *p, const char *end, double &x) {
    bool negative = false;
    if (p < end && *p == '-') {
        negative = true;
        ++p;
    }
    if (end - p < 3 || p[0] != '0' || (p[1] != 'x' && p[1] != 'X')) return false;
    p += 2;
    const char lead = *p++;
    if (lead != '0' && lead != '1') return false;
    uint64_t fraction = 0;
    int digits = 0;
    if (p < end && *p == '.') {
        ++p;
        while (p < end && hexDigit(*p) >= 0) {
            if (++digits > 13) return false;
            fraction = (fraction << 4) | static_cast<uint64_t>(hexDigit(*p++));
        }
        if (digits == 0) return false;
    }
    // Restores the dropped zeros: a single digit 8 moves up 48 bits to 0x8000000000000.
    fraction <<= 4 * (13 - digits);
    if (p >= end || (*p != 'p' && *p != 'P')) return false;
    ++p;
    bool negativeExponent = false;
    if (p < end && (*p == '+' || *p == '-')) negativeExponent = *p++ == '-';
    if (p >= end) return false;
    int exponent = 0;
    while (p < end) {
        // Testing exponent before it grows keeps it at 1000009 or less, well inside an int.
        if (*p < '0' || *p > '9' || exponent > 100000) return false;
        exponent = exponent * 10 + (*p++ - '0');
    }
    if (negativeExponent) exponent = -exponent;
    uint64_t bits;
    if (lead == '1') {
        if (exponent < -1022 || exponent > 1023) return false;
        bits = (static_cast<uint64_t>(exponent + 1023) << 52) | fraction;
    } else if (fraction == 0) {
        bits = 0;  // zero, whatever exponent it was written with
    } else {
        // A nonzero fraction after a leading 0 is a subnormal, which has this one exponent.
        if (exponent != -1022) return false;
        bits = fraction;
    }
    // Set last so that zero keeps its sign as well.
    if (negative) bits |= uint64_t{1} << 63;
    std::memcpy(&x, &bits, sizeof x);
    return true;
}

}  // namespace model
}  // namespace pwpoly
