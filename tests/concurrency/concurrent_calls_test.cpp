// computeDensity keeps no state between calls and shares nothing between
// them, so calls from several threads at once give each caller the bits of
// the same call made alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <thread>
#include <vector>

#include "pwpolydensity.h"

namespace {

constexpr int nThreads = 8;
constexpr int guardCells = 16;
constexpr int repeats = 3;

struct Call {
    std::vector<double> data;
    int nBins;
    double penalty;
    int maxPolyOrder;
};

// A guard value no estimate writes: a NaN with a payload of its own.
double guardValue() {
    const std::uint64_t bits = 0x7ff4dead0000beefULL;
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

bool sameBits(const double *a, const double *b, std::size_t n) {
    return n == 0 || std::memcmp(a, b, n * sizeof(double)) == 0;
}

// A sorted sample of n values in [0, 1]: means of `shape` uniforms, so each
// thread's sample has a density of its own (flat, tent, bell, ...).
std::vector<double> sortedSample(int n, int shape, std::uint64_t seed) {
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    std::vector<double> data(n);
    for (double &x : data) {
        double sum = 0;
        for (int k = 0; k < shape; ++k) sum += uniform(rng);
        x = sum / shape;
    }
    std::sort(data.begin(), data.end());
    return data;
}

// Eight different calls: sizes, point counts (powers of two and not), the
// default penalty and others, order limits from piecewise constant to none,
// and one sample with a NaN in the middle (all NaN).
std::vector<Call> eightCalls() {
    std::vector<Call> calls;
    calls.push_back({sortedSample(1500, 1, 1), 1024, 0.5 * std::log(1500.0), 1500});
    calls.push_back({sortedSample(800, 2, 2), 512, 0.5 * std::log(800.0), 800});
    calls.push_back({sortedSample(2000, 3, 3), 100, 4.0, 40});
    calls.push_back({sortedSample(600, 6, 4), 64, 0.0, 600});
    calls.push_back({sortedSample(1200, 2, 5), 37, 12.5, 1});
    calls.push_back({sortedSample(300, 1, 6), 256, 0.5 * std::log(300.0), 8});
    std::vector<double> withNaN = sortedSample(500, 3, 7);
    withNaN.insert(withNaN.begin() + 250, std::numeric_limits<double>::quiet_NaN());
    calls.push_back({withNaN, 256, 0.5 * std::log(501.0), 501});
    calls.push_back({sortedSample(1000, 4, 8), 1000, 1.0, 1000});
    return calls;
}

std::vector<double> guarded(int nBins) {
    return std::vector<double>(static_cast<std::size_t>(nBins) + 2 * guardCells, guardValue());
}

TEST(ConcurrentCalls, EightThreadsAtOnceGetTheSerialBitsAndWriteOnlyTheirOwnOutput) {
    const std::vector<Call> calls = eightCalls();
    const double guard = guardValue();

    // Alone, one after the other.
    std::vector<std::vector<double>> serial;
    for (const Call &c : calls) {
        std::vector<double> out(c.nBins);
        computeDensity(c.data.data(), static_cast<int>(c.data.size()), out.data(), c.nBins,
                       c.penalty, c.maxPolyOrder);
        serial.push_back(out);
    }
    // The sample with a NaN gives NaN; every other one a number.
    for (int t = 0; t < nThreads; ++t)
        for (double v : serial[t]) ASSERT_EQ(std::isnan(v), t == 6) << "call " << t;

    // All at once, each thread into its own guarded buffers, each call
    // repeated so that the calls overlap whatever the start order.
    std::vector<std::vector<std::vector<double>>> buffers(nThreads);
    for (int t = 0; t < nThreads; ++t)
        for (int r = 0; r < repeats; ++r) buffers[t].push_back(guarded(calls[t].nBins));
    std::atomic<int> waiting{nThreads};
    std::vector<std::thread> threads;
    for (int t = 0; t < nThreads; ++t)
        threads.emplace_back([&, t] {
            const Call &c = calls[t];
            waiting.fetch_sub(1);
            while (waiting.load() > 0) std::this_thread::yield();
            for (int r = 0; r < repeats; ++r)
                computeDensity(c.data.data(), static_cast<int>(c.data.size()),
                               buffers[t][r].data() + guardCells, c.nBins, c.penalty,
                               c.maxPolyOrder);
        });
    for (std::thread &thread : threads) thread.join();

    for (int t = 0; t < nThreads; ++t) {
        const int nBins = calls[t].nBins;
        for (int r = 0; r < repeats; ++r) {
            const std::vector<double> &buffer = buffers[t][r];
            EXPECT_TRUE(sameBits(buffer.data() + guardCells, serial[t].data(), nBins))
                << "thread " << t << ", call " << r << ": not the serial bits";
            for (int g = 0; g < guardCells; ++g) {
                EXPECT_TRUE(sameBits(&buffer[g], &guard, 1)) << "thread " << t << ": before out";
                EXPECT_TRUE(sameBits(&buffer[guardCells + nBins + g], &guard, 1))
                    << "thread " << t << ": past out[nBins - 1]";
            }
        }
    }
    // Inputs are shared read-only; none was written.
    const std::vector<Call> fresh = eightCalls();
    for (int t = 0; t < nThreads; ++t)
        EXPECT_TRUE(sameBits(calls[t].data.data(), fresh[t].data.data(), fresh[t].data.size()));
}

}  // namespace
