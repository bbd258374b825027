#include "observation_reader.h"

#include <cerrno>
#include <cstdlib>
#include <sstream>

namespace pwpoly {

bool readObservations(std::istream &in, std::vector<double> &values, std::string &error) {
    std::string line;
    long lineNumber = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        std::istringstream tokens(line);
        std::string token;
        while (tokens >> token) {
            const char *begin = token.c_str();
            char *end = nullptr;
            errno = 0;
            const double value = std::strtod(begin, &end);
            // Overflow to +-inf is refused; gradual underflow (ERANGE with a tiny value) is fine.
            const bool overflow = errno == ERANGE && (value > 1 || value < -1);
            if (end == begin || *end != '\0' || overflow) {
                error = "line " + std::to_string(lineNumber) + ": not a number: '" + token + "'";
                return false;
            }
            values.push_back(value);
        }
    }
    if (in.bad()) {
        error = "read error after line " + std::to_string(lineNumber);
        return false;
    }
    return true;
}

}  // namespace pwpoly
