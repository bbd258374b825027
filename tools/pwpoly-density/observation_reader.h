// Reads observations for the command-line tool.
#ifndef PWPOLY_TOOLS_OBSERVATION_READER_H
#define PWPOLY_TOOLS_OBSERVATION_READER_H

#include <istream>
#include <string>
#include <vector>

namespace pwpoly {

// Reads whitespace-separated numbers (any number per line). On a token that
// is not a number, returns false with `error` naming the line and the token.
bool readObservations(std::istream &in, std::vector<double> &values, std::string &error);

}  // namespace pwpoly

#endif
