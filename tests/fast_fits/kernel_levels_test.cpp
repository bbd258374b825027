// The one choice of kernel level: what runs here, and that an x86-64 build
// really carries its vector copies.
#include <gtest/gtest.h>

#include <algorithm>

#include "kernels/kernel_level.h"

namespace pwpoly {
namespace {

TEST(KernelLevels, TheBaselineAlwaysRunsAndTheBestLevelIsTheHighestThatRuns) {
    const std::vector<KernelLevel> levels = runnableKernelLevels();
    ASSERT_FALSE(levels.empty());
    EXPECT_EQ(levels.front(), KernelLevel::Baseline);
    EXPECT_TRUE(std::is_sorted(levels.begin(), levels.end()));
    EXPECT_EQ(bestKernelLevel(), levels.back());
}

TEST(KernelLevels, AnX86_64BuildRunsItsVectorCopiesWhereTheProcessorHasThem) {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    // Fails where a build compiled the level files without their flags.
    if (!__builtin_cpu_supports("avx2")) GTEST_SKIP() << "this processor has no AVX2";
    EXPECT_TRUE(kernelLevelRuns(KernelLevel::Avx2));
#if PWPOLY_EXPECT_FUSED_KERNELS
    if (__builtin_cpu_supports("fma")) {
        EXPECT_TRUE(kernelLevelRuns(KernelLevel::Avx2Fma));
    }
#else
    EXPECT_FALSE(kernelLevelRuns(KernelLevel::Avx2Fma)) << "PWPOLY_FUSED_KERNELS is off";
#endif
#else
    EXPECT_EQ(bestKernelLevel(), KernelLevel::Baseline) << "only x86-64 builds have vector copies";
    EXPECT_EQ(runnableKernelLevels().size(), 1u);
#endif
}

}  // namespace
}  // namespace pwpoly
