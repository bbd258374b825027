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

bool buildHas(KernelLevel level) {
    switch (level) {
        case KernelLevel::Baseline:
            return kernels::compiledForLevel<KernelLevel::Baseline>();
        case KernelLevel::Avx2:
            return kernels::compiledForLevel<KernelLevel::Avx2>();
        case KernelLevel::Avx2Fma:
            return kernels::compiledForLevel<KernelLevel::Avx2Fma>();
    }
    return false;
}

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

}  // namespace pwpoly
