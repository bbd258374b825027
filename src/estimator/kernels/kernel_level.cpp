#include "kernels/kernel_level.h"

#include "kernels/level_kernels.h"

namespace pwpoly {
namespace {

// The processor's own answer; only x86-64 builds have levels above the baseline.
bool processorHas(KernelLevel level) {
    switch (level) {
        case KernelLevel::Baseline:
            return true;
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
        // The compiler's run-time check also asks the operating system whether
        // it saves the AVX registers.
        case KernelLevel::Avx2:
            return __builtin_cpu_supports("avx2");
        case KernelLevel::Avx2Fma:
            return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
#endif
        default:
            return false;
    }
}

// The lookup falls back to the baseline exactly where the level's file
// lacks its instructions.
bool buildHas(KernelLevel level) { return kernels::kernelsFor(level).level == level; }

}  // namespace

bool kernelLevelRuns(KernelLevel level) { return buildHas(level) && processorHas(level); }

KernelLevel bestKernelLevel() {
    for (KernelLevel level : {KernelLevel::Avx2Fma, KernelLevel::Avx2})
        if (kernelLevelRuns(level)) return level;
    return KernelLevel::Baseline;
}

std::vector<KernelLevel> runnableKernelLevels() {
    std::vector<KernelLevel> levels;
    for (KernelLevel level : {KernelLevel::Baseline, KernelLevel::Avx2, KernelLevel::Avx2Fma})
        if (kernelLevelRuns(level)) levels.push_back(level);
    return levels;
}

const char *kernelLevelName(KernelLevel level) {
    switch (level) {
        case KernelLevel::Baseline:
            return "baseline";
        case KernelLevel::Avx2:
            return "avx2";
        case KernelLevel::Avx2Fma:
            return "avx2_fma";
    }
    return "unknown";
}

namespace kernels {

// The one choice of a level's copy. Adding a kernel level touches:
//   kernels/kernel_level.h       the enum's new value;
//   kernels/kernel_level.cpp     processorHas's check, the lists of
//                                bestKernelLevel and runnableKernelLevels,
//                                kernelLevelName, and the level's case here
//                                (-Wswitch reports a missing one);
//   kernels/level_kernels.h      the declaration of the level's table;
//   kernels/kernels_<level>.cpp  thisLevel, thisLevelInstructions and
//                                LooseOps, level_kernel_definitions.h, then
//                                the table: const ... = thisLevelTable();
//   CMakeLists.txt               the file among the library's sources and
//                                pwpoly_kernel_files, with its flags (and
//                                fileFlags in octave/build_pwPolyDensity.m);
//   kernel_levels_test.cpp       the level in its tables of cases;
// and nothing in series/ or bounds/.
const KernelTable &kernelsFor(KernelLevel level) {
    const KernelTable *table = &baselineKernels;
    switch (level) {
        case KernelLevel::Baseline:
            break;
        case KernelLevel::Avx2:
            table = &avx2Kernels;
            break;
        case KernelLevel::Avx2Fma:
            table = &avx2FmaKernels;
            break;
    }
    // A copy built without its instructions is baseline code: run the
    // baseline's own.
    return table->compiledForLevel ? *table : baselineKernels;
}

}  // namespace kernels
}  // namespace pwpoly
