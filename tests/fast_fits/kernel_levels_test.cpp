// The one choice of kernel level: what runs here, that an x86-64 build
// really carries its vector copies, and the tables the choice looks up.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "kernels/kernel_level.h"
#include "kernels/level_kernels.h"

namespace pwpoly {
namespace {

TEST(KernelLevels, TheBaselineAlwaysRunsAndTheBestLevelIsTheHighestThatRuns) {
    const std::vector<KernelLevel> levels = runnableKernelLevels();
    // An empty list has to end the test here, since front() and back() on an empty vector are
    // undefined.
    ASSERT_FALSE(levels.empty());
    EXPECT_EQ(levels.front(), KernelLevel::Baseline);
    // Scoped enumerators compare by value, so their order in the enum is the ranking of the
    // levels, and back() is the highest one that runs.
    EXPECT_TRUE(std::is_sorted(levels.begin(), levels.end()));
    EXPECT_EQ(bestKernelLevel(), levels.back());
}

TEST(KernelLevels, AnX86_64BuildRunsItsVectorCopiesWhereTheProcessorHasThem) {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    // Fails where a build compiled the level files without their flags.
    if (!__builtin_cpu_supports("avx2")) GTEST_SKIP() << "this processor has no AVX2";
    EXPECT_TRUE(kernelLevelRuns(KernelLevel::Avx2));
#if PWPOLY_EXPECT_FUSED_KERNELS
    // FMA is a processor feature of its own, which AVX2 does not settle. Where it is absent the
    // test just ends, and the Avx2 expectation above still counts.
    if (__builtin_cpu_supports("fma")) {
        EXPECT_TRUE(kernelLevelRuns(KernelLevel::Avx2Fma));
    }
#else
    // Needs no question to the processor: a build without the fused kernels must answer false even
    // where FMA is present.
    EXPECT_FALSE(kernelLevelRuns(KernelLevel::Avx2Fma)) << "PWPOLY_FUSED_KERNELS is off";
#endif
#else
    EXPECT_EQ(bestKernelLevel(), KernelLevel::Baseline) << "only x86-64 builds have vector copies";
    EXPECT_EQ(runnableKernelLevels().size(), 1u);
#endif
}

TEST(KernelLevels, EveryLevelsTableIsItsOwnAndComplete) {
    // Every build compiles all three files; a kernel the definitions forget
    // to fill stays null, and a file that names the wrong level lies here.
    const std::pair<KernelLevel, const kernels::KernelTable *> tables[] = {
        {KernelLevel::Baseline, &kernels::baselineKernels},
        {KernelLevel::Avx2, &kernels::avx2Kernels},
        {KernelLevel::Avx2Fma, &kernels::avx2FmaKernels},
    };
    for (const auto &[level, table] : tables) {
        SCOPED_TRACE(kernelLevelName(level));
        EXPECT_EQ(table->level, level);
        // The kernels are reduced to name and bool pairs so that a failure names the empty one. A
        // kernel added to KernelTable needs a row here before its null pointer is noticed.
        const std::pair<const char *, bool> filled[] = {
            {"projectionSums", table->projectionSums != nullptr},
            {"projectionSumsTwoWeights", table->projectionSumsTwoWeights != nullptr},
            {"projectionSumsWithUnitSums", table->projectionSumsWithUnitSums != nullptr},
            {"projectionSumsWithBlockSums", table->projectionSumsWithBlockSums != nullptr},
            {"screenSeriesMinima", table->screenSeriesMinima != nullptr},
            {"screenObservations", table->screenObservations != nullptr},
            {"combineSumsTerms", table->combineSumsTerms != nullptr},
            {"positionWeights", table->positionWeights != nullptr},
            {"nodePositions", table->nodePositions != nullptr},
            {"transformStage", table->transformStage != nullptr},
            {"transformStagePair", table->transformStagePair != nullptr},
            {"clenshawOnGrid", table->clenshawOnGrid != nullptr},
            {"forwardOnGrid", table->forwardOnGrid != nullptr},
            {"clenshawAtObservations", table->clenshawAtObservations != nullptr},
            {"forwardAtObservations", table->forwardAtObservations != nullptr},
            {"clenshawAtMapped", table->clenshawAtMapped != nullptr},
        };
        for (const auto &[name, isFilled] : filled) EXPECT_TRUE(isFilled) << name << " is null";
    }
    // A level that runs must find its own table. A lookup that fell back to the baseline would
    // show here, because the table found would carry Baseline as its level.
    for (KernelLevel level : runnableKernelLevels())
        EXPECT_EQ(kernels::kernelsFor(level).level, level) << kernelLevelName(level);
}

TEST(KernelLevels, ALevelTheBuildLacksLooksUpTheBaselineTable) {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    // Here the macro is an ordinary expression, not an #if condition, so an x86-64 build has to
    // define it with a value; left undefined, it would not compile.
    const bool hasAvx2 = true, hasFused = PWPOLY_EXPECT_FUSED_KERNELS;
#else
    const bool hasAvx2 = false, hasFused = false;
#endif
    struct Case {
        KernelLevel level;
        bool buildHas;
        const kernels::KernelTable *own;
        const char *why;
    } const cases[] = {
        {KernelLevel::Baseline, true, &kernels::baselineKernels, "every build has it"},
        {KernelLevel::Avx2, hasAvx2, &kernels::avx2Kernels, "x86-64 builds with -mavx2"},
        {KernelLevel::Avx2Fma, hasFused, &kernels::avx2FmaKernels,
         "x86-64 builds with PWPOLY_FUSED_KERNELS"},
        {static_cast<KernelLevel>(99), false, nullptr, "no level at all"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        const kernels::KernelTable *found = &kernels::kernelsFor(c.level);
        // Compares addresses, not contents. With the fused kernels off, Avx2Fma must give
        // &baselineKernels itself, although avx2FmaKernels exists as an object.
        EXPECT_EQ(found, c.buildHas ? c.own : &kernels::baselineKernels);
        // The value 99 has no table of its own, so its null pointer must not be read. For the
        // others compiledForLevel has to agree with the build.
        if (c.own) {
            EXPECT_EQ(c.own->compiledForLevel, c.buildHas);
        }
    }
}

}  // namespace
}  // namespace pwpoly
