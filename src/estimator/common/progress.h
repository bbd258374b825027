// A long call's way out: the caller's report is polled between the nodes of
// the tree and between the stages of a large node's fit, with the share of
// the observations whose pieces are settled; a nonzero answer ends the call
// by throwing Cancelled, which unwinds every allocation as a failed one
// does. Without a report nothing is polled and no bit changes.
#ifndef PWPOLY_ESTIMATOR_COMMON_PROGRESS_H
#define PWPOLY_ESTIMATOR_COMMON_PROGRESS_H

namespace pwpoly {

struct Cancelled {};

struct ProgressSink {
    int (*report)(void *context, double done);  // done in [0, 1]; nonzero: stop
    void *context;
};

// One tree's progress: done of total observations settled. Each poll names
// the work since the one before (observations times orders, as the node's
// sums cost); the report is called once 2^16 of them have passed, at most
// a few milliseconds of work, so that millions of small nodes do not cost
// millions of calls (a Python callback is a microsecond each).
struct TreeProgress {
    static constexpr double kWorkPerReport = 65536;
    const ProgressSink *sink = nullptr;
    double total = 1, done = 0, pending = 0;
    void poll(double work) {
        if (!sink) return;
        pending += work;
        if (pending >= kWorkPerReport) report();
    }
    void report() {
        pending = 0;
        if (sink && sink->report(sink->context, total > 0 ? done / total : 0.0) != 0)
            throw Cancelled{};
    }
};

// The share [first, first + span) of a caller's report: one fit of several.
struct ScaledProgress {
    const ProgressSink *outer;
    double first, span;
    ProgressSink sink() { return {&ScaledProgress::forward, this}; }
    static int forward(void *context, double done) {
        const ScaledProgress *p = static_cast<const ScaledProgress *>(context);
        return p->outer->report(p->outer->context, p->first + p->span * done);
    }
};

}  // namespace pwpoly

#endif
