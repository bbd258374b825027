// --progress: the share done of the tool's fits on standard error, one line
// rewritten in place, at most five times a second.
#ifndef PWPOLY_TOOLS_PROGRESS_LINE_H
#define PWPOLY_TOOLS_PROGRESS_LINE_H

#include <chrono>

#include "pwpolydensity.h"

namespace pwpoly {

class ProgressLine {
public:
    ProgressLine();
    ProgressLine(const ProgressLine &) = delete;
    ProgressLine &operator=(const ProgressLine &) = delete;
    // Ends the line, where one was printed.
    ~ProgressLine();

    // The report for the next fit, named on the line ("the plain estimate").
    const pwpolyProgress *stage(const char *what);

private:
    static int report(void *context, double done);

    pwpolyProgress progress_;
    const char *what_ = "";
    std::chrono::steady_clock::time_point start_;
    double printedAt_ = -1;
    double shown_ = 0;  // the share last printed
    bool printed_ = false;
};

}  // namespace pwpoly

#endif
