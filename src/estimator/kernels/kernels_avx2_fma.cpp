// The kernels for x86-64 processors with AVX2 and FMA, compiled with
// -mavx2 -mfma (and, like every file, without contraction: only the explicit
// fused operations of FusedOps are fused). The loose projection sums and the
// screening round once per multiply-add, which their error bounds allow; the
// exact sums and the evaluators are the baseline's arithmetic. Without those
// flags (PWPOLY_FUSED_KERNELS off, or another processor) this is a baseline
// copy that is never chosen.
#include "kernels/level_kernels.h"

#if defined(__AVX2__) && defined(__FMA__)
#include <immintrin.h>
#endif

namespace pwpoly::kernels {
namespace {
constexpr KernelLevel thisLevel = KernelLevel::Avx2Fma;
#if defined(__AVX2__) && defined(__FMA__)
constexpr bool thisLevelInstructions = true;
#else
constexpr bool thisLevelInstructions = false;
#endif
}  // namespace
}  // namespace pwpoly::kernels

#include "kernels/kernel_body_helpers.h"

namespace pwpoly::kernels {
namespace {

#if defined(__AVX2__) && defined(__FMA__)
struct FusedOps {
    static lanes::v4d mulAdd(lanes::v4d a, lanes::v4d b, lanes::v4d c) {
        return _mm256_fmadd_pd(a, b, c);
    }
    static lanes::v4d mulSub(lanes::v4d a, lanes::v4d b, lanes::v4d c) {
        return _mm256_fmsub_pd(a, b, c);
    }
};
using LooseOps = FusedOps;
#else
using LooseOps = PlainOps;
#endif

}  // namespace
}  // namespace pwpoly::kernels

#include "kernels/level_kernel_definitions.h"

namespace pwpoly::kernels {
// Const rather than constexpr, whose external linkage not every compiler
// gives; its initialiser is still a constant expression, so the table is
// filled at build time and no code runs before main to fill it.
const KernelTable avx2FmaKernels = thisLevelTable();
}  // namespace pwpoly::kernels
