// Doubles as hexadecimal floating-point text ("0x1.8p+3", "-0x0p+0"),
// written and read here rather than by printf and strtod, so that the text
// is the same on every platform and in every locale and reads back to the
// same bits.
#ifndef PWPOLY_MODEL_HEX_FLOAT_H
#define PWPOLY_MODEL_HEX_FLOAT_H

#include <string>

namespace pwpoly {
namespace model {

// Appends x: a finite value as [-]0x1.<hex>p<exp> (normal) or
// [-]0x0.<hex>p-1022 (subnormal; zero is [-]0x0p+0) with trailing zero
// digits dropped; "inf", "-inf" and "nan" otherwise.
void appendHexFloat(std::string &out, double x);

// Reads a finite value in the form appendHexFloat writes (any number of
// fraction digits up to 13, either case). False for anything else,
// including "inf" and "nan".
bool parseHexFloat(const char *begin, const char *end, double &x);

}  // namespace model
}  // namespace pwpoly

#endif
