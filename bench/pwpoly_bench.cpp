// Speed and memory of the estimate: the fast fitting path against the
// straightforward form of the fits (the test oracle), measured in the same
// run, plus the cost of one multiply-add and one std::log on this machine for
// scale. All times are wall-clock, single thread; the summary quotes medians.
//
// Data: the smooth density 0.6 Beta(2, 6) + 0.4 Beta(9, 3), drawn with
// std::mt19937_64 seeded 20251 + n (a Beta(a, b) draw is X / (X + Y) with
// X ~ Gamma(a), Y ~ Gamma(b) from std::gamma_distribution), sorted ascending;
// and a claw (a wide normal bump and five narrow ones, clawLike in the test
// samples), seeded 30251 + n.
//
// The large fast cases run each repetition in a child process (fork), so that
// the peak resident memory they report is that call's own.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "bounds/fast_chebyshev_sums.h"
#include "call_defaults.h"
#include "kernels/kernel_level.h"
#include "pipeline.h"
#include "pwpolydensity.h"
#include "samples.h"
#include "series/fit_kernels.h"
#include "series/node_points.h"
#include "straightforward_fits.h"
#include "tree/interval_tree.h"

namespace {

enum class Sample { Smooth, Claw };

const std::vector<double> &sample(int n, Sample kind = Sample::Smooth) {
    static std::map<std::pair<int, Sample>, std::vector<double>> cache;
    auto found = cache.find({n, kind});
    if (found != cache.end()) return found->second;
    if (kind == Sample::Claw) {
        std::mt19937_64 rng(30251 + n);
        return cache.emplace(std::make_pair(n, kind), pwpoly::testing::clawLike(n, rng))
            .first->second;
    }
    // The tests' smooth mixture, 0.6 Beta(2, 6) + 0.4 Beta(9, 3), sorted.
    std::mt19937_64 rng(20251 + n);
    return cache.emplace(std::make_pair(n, kind), pwpoly::testing::smoothMixture(n, rng))
        .first->second;
}

// A case: n, and 0 for the gateway's default bins and orders; the sample.
struct Case {
    int n, nBins, maxPolyOrder;
    Sample kind = Sample::Smooth;
    const std::vector<double> &data() const { return sample(n, kind); }
    int bins() const { return nBins ? nBins : pwpoly::defaultBinCount(n); }
    int orders() const { return maxPolyOrder ? maxPolyOrder : pwpoly::defaultMaxPolyOrder(n); }
    double penalty() const { return pwpoly::defaultPenalty(n); }
};

const Case cases[] = {
    {2000, 0, 0},         // 0: n = 2 000, defaults
    {100000, 0, 0},       // 1: n = 100 000, defaults (maxPolyOrder = n)
    {100000, 1024, 40},   // 2: n = 100 000, nBins = 1024, maxPolyOrder = 40
    {1000000, 1024, 40},  // 3: n = 1 000 000, nBins = 1024, maxPolyOrder = 40
    {1000000, 0, 0},      // 4: n = 1 000 000, defaults
    // The rest only for the time against n (with 0, 2 and 3 above).
    {1000, 0, 0},        // 5
    {10000, 0, 0},       // 6
    {31623, 0, 0},       // 7
    {316228, 0, 0},      // 8
    {1000, 1024, 40},    // 9
    {10000, 1024, 40},   // 10
    {31623, 1024, 40},   // 11
    {316228, 1024, 40},  // 12
    // The claw.
    {100000, 0, 0, Sample::Claw},       // 13
    {100000, 1024, 40, Sample::Claw},   // 14
    {1000000, 1024, 40, Sample::Claw},  // 15
    {1000000, 0, 0, Sample::Claw},      // 16
    {1000, 0, 0, Sample::Claw},         // 17
    {10000, 0, 0, Sample::Claw},        // 18
    {31623, 0, 0, Sample::Claw},        // 19
    {316228, 0, 0, Sample::Claw},       // 20
    {1000, 1024, 40, Sample::Claw},     // 21
    {10000, 1024, 40, Sample::Claw},    // 22
    {31623, 1024, 40, Sample::Claw},    // 23
    {316228, 1024, 40, Sample::Claw},   // 24
    {10000000, 1024, 40},               // 25: n = 10 000 000, nBins = 1024, maxPolyOrder = 40
};
// The cases of the summary's table.
const int headlineCases[] = {0, 1, 2, 3, 4, 13, 14, 15, 16, 25};
// The cases of each curve of the plot, in increasing n.
const int defaultsCurve[] = {5, 0, 6, 7, 1, 8, 4};
const int fortyOrdersCurve[] = {9, 10, 11, 2, 12, 3, 25};
const int clawDefaultsCurve[] = {17, 18, 19, 13, 20, 16};
const int clawFortyOrdersCurve[] = {21, 22, 23, 14, 24, 15};

// (observation x order) pairs the fits go through: the sum over the grown
// tree's nodes of nObs times the node's number of orders.
double countPairs(const Case &c) {
    const std::vector<double> &data = c.data();
    pwpoly::IntervalNode *root = new pwpoly::IntervalNode();
    const double a = 1.0 / c.bins(), b = 1.0 / c.n;
    pwpoly::addNode(0.0, 1.0, c.n, 0, a > b ? a : b, data.data(), root);
    double pairs = 0;
    std::vector<const pwpoly::IntervalNode *> stack = {root};
    while (!stack.empty()) {
        const pwpoly::IntervalNode *node = stack.back();
        stack.pop_back();
        const int orders = std::max(1, std::min(node->nObs, c.orders()));
        pairs += static_cast<double>(node->nObs) * orders;
        if (node->leftChild) stack.push_back(node->leftChild);
        if (node->rightChild) stack.push_back(node->rightChild);
    }
    pwpoly::freeTree(root);
    return pairs;
}

// The standard-library calls the exact arithmetic makes in a call, counted on
// the fitted tree: one pow per observation of every node with two orders or
// more (its weight), one log per observation for every exactly fitted order
// above 1, and one for each node's order 1.
struct LibraryCalls {
    double pow = 0, log = 0;
};

LibraryCalls countLibraryCalls(const Case &c) {
    const std::vector<double> &data = c.data();
    // The whole tree, grown first: the call's own keeps nothing below its pieces.
    pwpoly::IntervalNode *root = new pwpoly::IntervalNode();
    const double a = 1.0 / c.bins(), b = 1.0 / c.n;
    pwpoly::addNode(0.0, 1.0, c.n, 0, a > b ? a : b, data.data(), root);
    pwpoly::fitPolysOnTree(root, c.orders(), data.data(),
                           {pwpoly::coverageForPenalty(c.penalty(), c.n, c.orders()),
                            pwpoly::bestKernelLevel(), c.penalty()});
    LibraryCalls calls;
    std::vector<const pwpoly::IntervalNode *> stack = {root};
    while (!stack.empty()) {
        const pwpoly::IntervalNode *node = stack.back();
        stack.pop_back();
        calls.log += 1;
        if (node->maxPolyOrder >= 2) calls.pow += node->nObs;
        for (int k = 2; k <= node->maxPolyOrder; ++k)
            if (node->coeffs[k - 1]) calls.log += node->nObs;
        if (node->leftChild) stack.push_back(node->leftChild);
        if (node->rightChild) stack.push_back(node->rightChild);
    }
    pwpoly::freeTree(root);
    return calls;
}

void setPairCounters(benchmark::State &state, const Case &c) {
    const double pairs = countPairs(c);
    // The summary divides the median time of a call by it (the fits are
    // almost all of the call). Not a rate counter: those divide by CPU time,
    // which a parent waiting for its child does not spend.
    state.counters["pairs"] = pairs;
}

void BM_Fast(benchmark::State &state) {
    const Case &c = cases[state.range(0)];
    const std::vector<double> &data = c.data();
    std::vector<double> out(c.bins());
    for (auto _ : state) {
        computeDensity(data.data(), c.n, out.data(), c.bins(), c.penalty(), c.orders());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    setPairCounters(state, c);
}

void BM_Straightforward(benchmark::State &state) {
    const Case &c = cases[state.range(0)];
    const std::vector<double> &data = c.data();
    std::vector<double> out(c.bins());
    for (auto _ : state) {
        pwpoly::oracle::computeDensity(data.data(), c.n, out.data(), c.bins(), c.penalty(),
                                       c.orders());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    setPairCounters(state, c);
}

// Ordinary data that once left the bounds far behind: n = 60 000, 512 output
// points, the default penalty and orders (what the front ends pass).
struct HardSample {
    const char *name;
    std::vector<double> (*make)(int, std::mt19937_64 &);
};
const HardSample hardSamples[] = {
    {"uniform, one value 1e-12 from 0", pwpoly::testing::nextToZero},
    {"uniform, one value 1e-12 from 1", pwpoly::testing::nextToOne},
    {"u^2 (a pole at 0)", pwpoly::testing::poleAtZero},
    {"1 - u^2 (a pole at 1)", pwpoly::testing::poleAtOne},
    {"chi-square(1) over 1.05 max", pwpoly::testing::chiSquareOne},
    {"normal rounded to 0.1, 61 values", pwpoly::testing::roundedNormal},
};

void BM_HardSample(benchmark::State &state) {
    const HardSample &h = hardSamples[state.range(0)];
    const int n = 60000, bins = 512;
    std::mt19937_64 rng(20260 + state.range(0));
    const std::vector<double> data = h.make(n, rng);
    std::vector<double> out(bins);
    for (auto _ : state) {
        computeDensity(data.data(), n, out.data(), bins, pwpoly::defaultPenalty(n),
                       pwpoly::defaultMaxPolyOrder(n));
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetLabel(h.name);
}

long statusKiB(const char *field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const size_t len = std::strlen(field);
    while (std::getline(status, line)) {
        if (line.compare(0, len, field) == 0 && line.size() > len && line[len] == ':')
            return std::atol(line.c_str() + len + 1);
    }
    return -1;
}

// One call in a child process: its wall time and the child's peak resident
// memory (the high-water mark is reset just before the call, so the peak is
// what was resident at the call's worst moment, the sample included).
struct ChildRun {
    double seconds;
    long peakKiB;
    long startKiB;
};

bool runInChild(const Case &c, ChildRun &result) {
    const std::vector<double> &data = c.data();
    int fds[2];
    if (pipe(fds) != 0) return false;
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        close(fds[0]);
        std::vector<double> out(c.bins());
        std::ofstream("/proc/self/clear_refs") << "5";  // reset VmHWM
        ChildRun r;
        r.startKiB = statusKiB("VmRSS");
        const auto start = std::chrono::steady_clock::now();
        computeDensity(data.data(), c.n, out.data(), c.bins(), c.penalty(), c.orders());
        const auto stop = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(out.data());
        r.seconds = std::chrono::duration<double>(stop - start).count();
        r.peakKiB = statusKiB("VmHWM");
        const bool ok = write(fds[1], &r, sizeof r) == static_cast<ssize_t>(sizeof r);
        _exit(ok ? 0 : 1);
    }
    close(fds[1]);
    const bool got = read(fds[0], &result, sizeof result) == static_cast<ssize_t>(sizeof result);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return got && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_FastOwnProcess(benchmark::State &state) {
    const Case &c = cases[state.range(0)];
    c.data();  // drawn in the parent, outside the measured call
    ChildRun r{0, 0, 0};
    for (auto _ : state) {
        if (!runInChild(c, r)) {
            state.SkipWithError("the child process failed");
            return;
        }
        state.SetIterationTime(r.seconds);
    }
    state.counters["peak_MiB"] = r.peakKiB / 1024.0;
    state.counters["start_MiB"] = r.startKiB / 1024.0;
    setPairCounters(state, c);
}

// Reference costs on this machine, per operation.
constexpr int opsPerIteration = 1 << 16;

void BM_MultiplyAddDependentChain(benchmark::State &state) {
    double x = 0.5, a = 0.999999, b = 1e-7;
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(b);
    for (auto _ : state) {
        for (int i = 0; i < opsPerIteration; ++i) x = x * a + b;  // each step waits for the last
        benchmark::DoNotOptimize(x);
    }
    state.counters["ops"] = opsPerIteration;
}

void BM_MultiplyAddIndependent(benchmark::State &state) {
    // Eight chains in registers, interleaved: the throughput of a scalar
    // multiply-add rather than its latency.
    double x[8] = {0.5, 0.51, 0.52, 0.53, 0.54, 0.55, 0.56, 0.57};
    double a = 0.999999, b = 1e-7;
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(b);
    for (auto _ : state) {
        for (int i = 0; i < opsPerIteration; i += 8) {
            x[0] = x[0] * a + b, x[1] = x[1] * a + b, x[2] = x[2] * a + b, x[3] = x[3] * a + b;
            x[4] = x[4] * a + b, x[5] = x[5] * a + b, x[6] = x[6] * a + b, x[7] = x[7] * a + b;
        }
        for (double &v : x) benchmark::DoNotOptimize(v);
    }
    state.counters["ops"] = opsPerIteration;
}

// One observation's weight as the per-order fit forms it: (1 - x^2)^(-0.5) by
// std::pow, once per observation and tree level.
void BM_ObservationWeight(benchmark::State &state) {
    std::vector<double> x(4096);
    std::mt19937_64 rng(8);
    std::uniform_real_distribution<double> u(-0.999, 0.999);
    for (double &v : x) v = u(rng);
    const int rounds = opsPerIteration / static_cast<int>(x.size());
    for (auto _ : state) {
        double sum = 0;
        for (int r = 0; r < rounds; ++r)
            for (double v : x) sum += std::pow(1 - std::pow(v, 2), -0.5);
        benchmark::DoNotOptimize(sum);
    }
    state.counters["ops"] = opsPerIteration;
}

// The same weights as the fits now form them: a node's positions at once,
// certified four at a time at the best kernel level, std::pow where the
// certificate fails.
void BM_ObservationWeightCertified(benchmark::State &state) {
    std::vector<double> x(4096), w(4096);
    std::mt19937_64 rng(8);
    std::uniform_real_distribution<double> u(-0.999, 0.999);
    for (double &v : x) v = u(rng);
    const int rounds = opsPerIteration / static_cast<int>(x.size());
    const pwpoly::KernelLevel level = pwpoly::bestKernelLevel();
    for (auto _ : state) {
        double sum = 0;
        for (int r = 0; r < rounds; ++r) {
            pwpoly::positionWeights(level, x.data(), static_cast<int>(x.size()), w.data());
            sum += w[r % w.size()];
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["ops"] = opsPerIteration;
}

void BM_StdLog(benchmark::State &state) {
    std::vector<double> x(4096);
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> u(1e-6, 1e3);
    for (double &v : x) v = u(rng);
    const int rounds = opsPerIteration / static_cast<int>(x.size());
    for (auto _ : state) {
        double sum = 0;
        for (int r = 0; r < rounds; ++r)
            for (double v : x) sum += std::log(v);
        benchmark::DoNotOptimize(sum);
    }
    state.counters["ops"] = opsPerIteration;
}

// All K Chebyshev sums of n = K points: directly at the best kernel level,
// against all orders at once with their bounds (fast_chebyshev_sums.h).
std::vector<double> sumPoints(int n, int padded) {
    std::vector<double> x(padded, 0.0);
    std::mt19937_64 rng(9);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (int j = 0; j < n; ++j) x[j] = u(rng);
    return x;
}

void BM_ProjectionSumsDirect(benchmark::State &state) {
    const int n = static_cast<int>(state.range(0)), padded = (n + 7) / 8 * 8;
    const std::vector<double> x = sumPoints(n, padded);
    std::vector<double> w(padded, 0.0), sums(n + 8);
    std::fill(w.begin(), w.begin() + n, 1.0);
    const pwpoly::KernelLevel level = pwpoly::bestKernelLevel();
    for (auto _ : state) {
        pwpoly::projectionSums(level, x.data(), w.data(), padded, n, sums.data());
        benchmark::DoNotOptimize(sums.data());
    }
}

void BM_ChebyshevSumsAllOrders(benchmark::State &state) {
    const int n = static_cast<int>(state.range(0));
    const std::vector<double> x = sumPoints(n, n), w(n, 1.0);
    for (auto _ : state) {
        pwpoly::ChebyshevSums s =
            pwpoly::chebyshevSumsAllOrders(pwpoly::bestKernelLevel(), x.data(), w.data(), n, n);
        benchmark::DoNotOptimize(s.sums.data());
    }
}

// The straightforward form takes seconds per call: one call per repetition,
// and only where it finishes within about half a minute.
BENCHMARK(BM_Fast)
    ->Arg(0)
    ->Arg(2)
    ->Arg(5)
    ->Arg(6)
    ->Arg(7)
    ->Arg(9)
    ->Arg(10)
    ->Arg(11)
    ->Arg(14)
    ->Arg(17)
    ->Arg(18)
    ->Arg(19)
    ->Arg(21)
    ->Arg(22)
    ->Arg(23)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();
BENCHMARK(BM_Straightforward)
    ->Arg(0)
    ->Arg(2)
    ->Arg(5)
    ->Arg(9)
    ->Arg(10)
    ->Arg(11)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(2)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();
BENCHMARK(BM_FastOwnProcess)
    ->Arg(1)
    ->Arg(3)
    ->Arg(8)
    ->Arg(12)
    ->Arg(13)
    ->Arg(15)
    ->Arg(20)
    ->Arg(24)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->UseManualTime();
// n = 1 000 000 with the defaults takes seconds to a minute, n = 10 000 000
// with 40 orders seconds: one run.
BENCHMARK(BM_FastOwnProcess)
    ->Arg(4)
    ->Arg(16)
    ->Arg(25)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(1)
    ->UseManualTime();
BENCHMARK(BM_HardSample)
    ->DenseRange(0, 5)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();
BENCHMARK(BM_ProjectionSumsDirect)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();
BENCHMARK(BM_ChebyshevSumsAllOrders)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();
BENCHMARK(BM_MultiplyAddDependentChain)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();
BENCHMARK(BM_MultiplyAddIndependent)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();
BENCHMARK(BM_StdLog)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();
BENCHMARK(BM_ObservationWeight)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();
BENCHMARK(BM_ObservationWeightCertified)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();

// Keeps the medians of every benchmark for the summary.
class MedianCollector : public benchmark::ConsoleReporter {
public:
    struct Median {
        double seconds;
        std::map<std::string, double> counters;
    };
    std::map<std::string, Median> medians;  // by run name without the aggregate suffix

    void ReportRuns(const std::vector<Run> &runs) override {
        for (const Run &run : runs) {
            // A case run once has no aggregates: its one run stands for the median.
            const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            if (!single && (run.run_type != Run::RT_Aggregate || run.aggregate_name != "median"))
                continue;
            Median m;
            m.seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            for (const auto &counter : run.counters)
                m.counters[counter.first] = counter.second.value;
            std::string name = run.run_name.function_name + "/" + run.run_name.args;
            medians[name] = m;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

std::string caseName(const Case &c) {
    char s[112];
    const char *claw = c.kind == Sample::Claw ? "claw, " : "";
    if (!c.nBins)
        std::snprintf(s, sizeof s, "%sn = %d, defaults (nBins %d, maxPolyOrder n)", claw, c.n,
                      c.bins());
    else
        std::snprintf(s, sizeof s, "%sn = %d, nBins = %d, maxPolyOrder = %d", claw, c.n, c.nBins,
                      c.maxPolyOrder);
    return s;
}

std::string seconds(double s) {
    char buf[32];
    if (s < 1e-3)
        std::snprintf(buf, sizeof buf, "%.1f us", s * 1e6);
    else if (s < 1)
        std::snprintf(buf, sizeof buf, "%.1f ms", s * 1e3);
    else
        std::snprintf(buf, sizeof buf, "%.2f s", s);
    return buf;
}

void printSummary(const MedianCollector &collected) {
    const auto find = [&](const std::string &name) -> const MedianCollector::Median * {
        const auto it = collected.medians.find(name);
        return it == collected.medians.end() ? nullptr : &it->second;
    };
    std::printf("\nSummary (medians, wall clock, single thread)\n\n");
    std::printf(
        "| case | straightforward | fast | ratio straightforward/fast | peak memory | ns per "
        "(observation x order) pair |\n");
    std::printf("| --- | --- | --- | --- | --- | --- |\n");
    for (const int i : headlineCases) {
        const std::string arg = std::to_string(i);
        const MedianCollector::Median *fast = find("BM_Fast/" + arg);
        if (!fast) fast = find("BM_FastOwnProcess/" + arg);
        const MedianCollector::Median *slow = find("BM_Straightforward/" + arg);
        if (!fast) continue;
        std::string peak = "-";
        const auto p = fast->counters.find("peak_MiB");
        if (p != fast->counters.end()) {
            char b[64];
            std::snprintf(b, sizeof b, "%.0f MiB (%.0f MiB before the call)", p->second,
                          fast->counters.at("start_MiB"));
            peak = b;
        }
        char ratio[48] = "not run (hours)";
        if (slow) std::snprintf(ratio, sizeof ratio, "%.0f", slow->seconds / fast->seconds);
        std::printf("| %s | %s | %s | %s | %s | %.3f |\n", caseName(cases[i]).c_str(),
                    slow ? seconds(slow->seconds).c_str() : "-", seconds(fast->seconds).c_str(),
                    ratio, peak.c_str(), fast->seconds / fast->counters.at("pairs") * 1e9);
        if (slow)
            std::printf("ratio straightforward/fast = %.1f (%s)\n", slow->seconds / fast->seconds,
                        caseName(cases[i]).c_str());
    }
    std::printf("\n| reference operation | ns per operation |\n| --- | --- |\n");
    const char *refs[][2] = {
        {"BM_MultiplyAddDependentChain/", "multiply-add, dependent chain"},
        {"BM_MultiplyAddIndependent/", "multiply-add, independent loop"},
        {"BM_StdLog/", "std::log"},
        {"BM_ObservationWeight/", "observation weight, std::pow(1 - x^2, -0.5)"},
        {"BM_ObservationWeightCertified/",
         "observation weight, certified (std::pow where the certificate fails)"}};
    for (const auto &ref : refs) {
        const MedianCollector::Median *m = find(ref[0]);
        if (m) std::printf("| %s | %.3f |\n", ref[1], m->seconds / m->counters.at("ops") * 1e9);
    }

    // What those calls alone cost, at the measured price of each.
    const MedianCollector::Median *logCost = find("BM_StdLog/");
    // The weights are priced as the fits now form them.
    const MedianCollector::Median *powCost = find("BM_ObservationWeightCertified/");
    if (!powCost) powCost = find("BM_ObservationWeight/");
    if (!logCost || !powCost) return;
    const double perLog = logCost->seconds / logCost->counters.at("ops");
    const double perPow = powCost->seconds / powCost->counters.at("ops");
    std::printf(
        "\n| case | observation weights | log calls | their time | share of the fast call |\n");
    std::printf("| --- | --- | --- | --- | --- |\n");
    for (const int i : headlineCases) {
        if (cases[i].maxPolyOrder == 0 && cases[i].n > 100000) continue;  // seconds to refit
        const std::string arg = std::to_string(i);
        const MedianCollector::Median *fast = find("BM_Fast/" + arg);
        if (!fast) fast = find("BM_FastOwnProcess/" + arg);
        if (!fast) continue;
        const LibraryCalls calls = countLibraryCalls(cases[i]);
        const double t = calls.pow * perPow + calls.log * perLog;
        std::printf("| %s | %.3g | %.3g | %s | %.0f%% |\n", caseName(cases[i]).c_str(), calls.pow,
                    calls.log, seconds(t).c_str(), 100 * t / fast->seconds);
    }
}

// Share of the orders settled without an exact fit, by tree level, on the
// tree fitted for the call's own penalty: by the concavity bound alone, and
// by the bound and the screening together.
void printExcludedShare(const Case &c) {
    const std::vector<double> &data = c.data();
    pwpoly::IntervalNode *root = new pwpoly::IntervalNode();
    const double a = 1.0 / c.bins(), b = 1.0 / c.n;
    pwpoly::addNode(0.0, 1.0, c.n, 0, a > b ? a : b, data.data(), root);
    pwpoly::FitCounts counts;
    pwpoly::fitPolysOnTree(root, c.orders(), data.data(),
                           {pwpoly::coverageForPenalty(c.penalty(), c.n, c.orders()),
                            pwpoly::bestKernelLevel(), c.penalty(), &counts});
    pwpoly::freeTree(root);
    std::printf("\nOrders settled without an exact fit, %s, penalty %.4g (the call's own):\n\n",
                caseName(c).c_str(), c.penalty());
    std::printf(
        "| tree level | orders | settled by the concavity bound | settled by bound or screening | "
        "fitted exactly |\n"
        "| --- | --- | --- | --- | --- |\n");
    for (size_t level = 0; level < counts.orders.size(); ++level) {
        const double orders = counts.orders[level];
        std::printf("| %zu | %.0f | %.2f%% | %.2f%% | %.0f |\n", level, orders,
                    100 * counts.settledByBound[level] / orders,
                    100 * (1 - counts.fitted[level] / orders), counts.fitted[level]);
    }
}

// Time against n for the two curves of the plot, and the growth exponent
// between neighbouring points; written to bench-scaling.csv as well.
void printScaling(const MedianCollector &collected) {
    const auto median = [&](const std::string &name) -> double {
        const auto it = collected.medians.find(name);
        return it == collected.medians.end() ? -1 : it->second.seconds;
    };
    std::FILE *csv = std::fopen("bench-scaling.csv", "w");
    if (csv) std::fprintf(csv, "curve,n,fast_seconds,straightforward_seconds\n");
    const struct {
        const char *name;
        const int *cases;
        size_t count;
    } curves[] = {
        {"defaults", defaultsCurve, sizeof defaultsCurve / sizeof *defaultsCurve},
        {"40 orders (nBins 1024)", fortyOrdersCurve,
         sizeof fortyOrdersCurve / sizeof *fortyOrdersCurve},
        {"claw defaults", clawDefaultsCurve, sizeof clawDefaultsCurve / sizeof *clawDefaultsCurve},
        {"claw 40 orders (nBins 1024)", clawFortyOrdersCurve,
         sizeof clawFortyOrdersCurve / sizeof *clawFortyOrdersCurve}};
    std::printf(
        "\nTime against n (medians)\n\n| curve | n | fast | straightforward | growth exponent "
        "since the previous n |\n| --- | --- | --- | --- | --- |\n");
    for (const auto &curve : curves) {
        double previousN = 0, previousT = 0;
        for (size_t i = 0; i < curve.count; ++i) {
            const Case &c = cases[curve.cases[i]];
            const std::string arg = std::to_string(curve.cases[i]);
            double fast = median("BM_Fast/" + arg);
            if (fast < 0) fast = median("BM_FastOwnProcess/" + arg);
            const double slow = median("BM_Straightforward/" + arg);
            if (fast < 0) continue;
            char growth[32] = "-";
            if (previousN > 0)
                std::snprintf(growth, sizeof growth, "%.2f",
                              std::log(fast / previousT) / std::log(c.n / previousN));
            std::printf("| %s | %d | %s | %s | %s |\n", curve.name, c.n, seconds(fast).c_str(),
                        slow > 0 ? seconds(slow).c_str() : "-", growth);
            if (csv) std::fprintf(csv, "%s,%d,%.6g,%.6g\n", curve.name, c.n, fast, slow);
            previousN = c.n;
            previousT = fast;
        }
    }
    if (csv) std::fclose(csv);
}
}  // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    MedianCollector reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printSummary(reporter);
    printScaling(reporter);
    // Only when the default-limit case ran (the refit takes its time again).
    if (reporter.medians.count("BM_FastOwnProcess/1")) printExcludedShare(cases[1]);
    if (reporter.medians.count("BM_FastOwnProcess/13")) printExcludedShare(cases[13]);
    benchmark::Shutdown();
    return 0;
}
