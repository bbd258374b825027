// Reads observations for the command-line tool (and the stand-in host's loader).
#ifndef PWPOLY_TOOLS_OBSERVATION_READER_H
#define PWPOLY_TOOLS_OBSERVATION_READER_H

#include <istream>
#include <string>
#include <vector>

namespace pwpoly {

struct ReaderRules {
    // 'nan', 'inf', 'infinity' (any case, any sign) as values. The tool refuses
    // them; the loader passes them on, since the module accepts them.
    bool acceptNonFinite = false;
};

// Reads numbers separated by white space, any number per line, and appends
// them to `values`. Text from '#' to the end of a line is a comment; blank
// lines and a UTF-8 byte-order mark at the start are skipped. On a token that
// is not a number (or, unless the rules allow it, not finite), a NUL byte or a
// read error, returns false with a one-line `error` naming the line, the token
// quoted cut to a few dozen characters. Throws std::bad_alloc when memory
// runs out.
bool readObservations(std::istream &in, std::vector<double> &values, std::string &error,
                      const ReaderRules &rules = ReaderRules());

}  // namespace pwpoly

#endif
