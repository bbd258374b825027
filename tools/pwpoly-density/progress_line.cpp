#include "progress_line.h"

#include <cstdio>

namespace pwpoly {

ProgressLine::ProgressLine()
    : progress_{&ProgressLine::report, this}, start_(std::chrono::steady_clock::now()) {}

ProgressLine::~ProgressLine() {
    if (printed_) std::fputc('\n', stderr);
}

const pwpolyProgress *ProgressLine::stage(const char *what) {
    what_ = what;
    printedAt_ = -1;  // each stage shows its start
    shown_ = 0;
    return &progress_;
}

int ProgressLine::report(void *context, double done) {
    ProgressLine *line = static_cast<ProgressLine *>(context);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - line->start_).count();
    // A stage's first report, one at most every 0.2 s, and its end once.
    const bool ends = done >= 1 && line->shown_ < 1;
    if (line->printedAt_ >= 0 && seconds - line->printedAt_ < 0.2 && !ends) return 0;
    if (done >= 1 && !ends) return 0;
    line->shown_ = done;
    std::fprintf(stderr, "\rpwpoly-density: %s %5.1f %% (%.1f s)", line->what_, 100 * done,
                 seconds);
    std::fflush(stderr);
    line->printedAt_ = seconds;
    line->printed_ = true;
    return 0;  // SIGINT and SIGTERM end the tool as they are
}

}  // namespace pwpoly
