// Which copy of the fast path's inner loops runs: the one choice of the
// estimator's instruction set. Every build has the portable baseline copy,
// which gives the same bits on every processor; x86-64 builds add copies
// compiled for AVX2 and for AVX2 with fused multiply-add. The AVX2 copy gives
// the baseline's bits; the fused copy rounds its loose sums and screening
// differently, but only inside their error bounds, so every level's results
// are the same bits. The level is a plain argument, passed down from
// bestKernelLevel() to every kernel call; kernels::kernelsFor(level)
// (level_kernels.h) turns it into that copy's table of kernels.
#ifndef PWPOLY_ESTIMATOR_KERNEL_LEVEL_H
#define PWPOLY_ESTIMATOR_KERNEL_LEVEL_H

#include <vector>

namespace pwpoly {

enum class KernelLevel {
    Baseline,  // portable C++: the 32-bit, PowerPC and Windows builds, and old x86-64
    Avx2,      // x86-64 with AVX2
    Avx2Fma,   // x86-64 with AVX2 and FMA: the loose sums and screening fused
};

// The best level this build has and this processor can run. Asked once per
// estimate; every kernel of that estimate then runs at this level.
KernelLevel bestKernelLevel();

// Whether this build has the level's own copy and the processor runs it. A
// level the build lacks (an x86-64 build without the fused copy, any other
// processor family) runs as the baseline when asked for: kernelsFor gives
// the baseline's table for it.
bool kernelLevelRuns(KernelLevel level);

// Every level that runs here, lowest first: what the tests compare.
std::vector<KernelLevel> runnableKernelLevels();

// "baseline", "avx2", "avx2_fma".
const char *kernelLevelName(KernelLevel level);

}  // namespace pwpoly

#endif
