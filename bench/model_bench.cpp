// The model's functions per point, and its fit against computeDensity's on
// the same sample: a bell and a claw-like mixture (a wide bump and narrow
// ones) of 10^5 observations, 512 output points, the defaults.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "model_samples.h"
#include "pwpolydensity.h"
#include "pwpolydensity_model.h"

namespace {

// The seed depends on kind alone, so every benchmark that asks for the same kind and n gets the
// same observations.
std::vector<double> sample(int kind, int n) {
    pwpoly::testing::SampleBits b{static_cast<std::uint64_t>(77 + kind)};
    std::vector<double> v(static_cast<std::size_t>(n));
    for (double &x : v) {
        const double bell = 0.125 * (b.uniform() + b.uniform() + b.uniform() - b.uniform() -
                                     b.uniform() - b.uniform());
        // For kind 0 the test stops before b.next(), so the bell spends no draws on choosing a
        // component.
        if (kind == 0 || b.next() % 2 == 0) {
            x = 0.5 + bell;
        } else {
            // Five narrow bumps centred at 0.3, 0.4, 0.5, 0.6 and 0.7, each a copy of the bell
            // shrunk 20 times.
            x = 0.3 + 0.1 * static_cast<double>(b.next() % 5) + 0.05 * bell;
        }
    }
    return pwpoly::testing::sortedSample(v);
}

// The caller owns the model and must release it with pwpolyModelFree.
pwpolyModel *fitted(int kind) {
    const std::vector<double> u = sample(kind, 100000);
    pwpolyModel *m = nullptr;
    pwpolyModelFit(u.data(), 100000, 512, 0.5 * std::log(1e5), 100000, 1, 0, 1, &m, nullptr, 0);
    return m;
}

// Fits once, outside the timed loop. The points are cell midpoints, from 1/8192 to 8191/8192, so
// the same array serves as positions and, for PWPOLY_PPF, as probabilities without touching 0 or
// 1.
void BM_ModelFunction(benchmark::State &state) {
    pwpolyModel *m = fitted(static_cast<int>(state.range(0)));
    const int which = static_cast<int>(state.range(1));
    std::vector<double> at(4096), out(4096);
    for (std::size_t i = 0; i < at.size(); ++i)
        at[i] = (static_cast<double>(i) + 0.5) / static_cast<double>(at.size());
    for (auto _ : state) {
        pwpolyModelEvaluate(m, which, at.data(), at.size(), out.data());
        benchmark::DoNotOptimize(out.data());
    }
    // Counts points rather than batches, so the reported rate is per point.
    state.SetItemsProcessed(state.iterations() * static_cast<long>(at.size()));
    pwpolyModelFree(m);
}

// The generator is seeded once, before the loop, so seeding is not part of the timed work.
void BM_ModelDraws(benchmark::State &state) {
    pwpolyModel *m = fitted(static_cast<int>(state.range(0)));
    pwpolyGenerator g;
    pwpolyGeneratorSeed(&g, 1);
    std::vector<double> out(4096);
    for (auto _ : state) {
        pwpolyModelDraw(m, &g, out.size(), out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(out.size()));
    pwpolyModelFree(m);
}

// The model is freed inside the loop because each iteration creates a new one; the time therefore
// includes its release.
void BM_ModelFit(benchmark::State &state) {
    const std::vector<double> u = sample(static_cast<int>(state.range(0)), 100000);
    for (auto _ : state) {
        pwpolyModel *m = nullptr;
        pwpolyModelFit(u.data(), 100000, 512, 0.5 * std::log(1e5), 100000, 1, 0, 1, &m, nullptr, 0);
        pwpolyModelFree(m);
    }
}

// Takes the same sample, 512 points, penalty and order limit as BM_ModelFit, so the two times
// compare directly. The output buffer is allocated once, outside the timing.
void BM_ComputeDensitySameSample(benchmark::State &state) {
    const std::vector<double> u = sample(static_cast<int>(state.range(0)), 100000);
    std::vector<double> out(512);
    for (auto _ : state)
        computeDensity(u.data(), 100000, out.data(), 512, 0.5 * std::log(1e5), 100000);
}

}  // namespace

// Arguments: the sample (0 bell, 1 claw-like), the function.
BENCHMARK(BM_ModelFunction)
    ->ArgNames({"sample", "which"})
    ->ArgsProduct({{0, 1}, {PWPOLY_PDF, PWPOLY_CDF, PWPOLY_SF, PWPOLY_PPF}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ModelDraws)->ArgName("sample")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ModelFit)->ArgName("sample")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
// Same samples and unit as BM_ModelFit, so the rows pair up by argument.
BENCHMARK(BM_ComputeDensitySameSample)
    ->ArgName("sample")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
