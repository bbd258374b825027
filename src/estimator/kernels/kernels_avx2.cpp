// The kernels for x86-64 processors with AVX2, compiled with -mavx2: the
// baseline's arithmetic four lanes at a time, the same bits. A build for any
// other processor compiles them without it, as a second baseline copy that is
// never chosen.
#include "kernels/level_kernels.h"

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__AVX2__)
#error "kernels_avx2.cpp must be compiled with -mavx2 on x86-64 (src/estimator/CMakeLists.txt)"
#endif

namespace pwpoly::kernels {
namespace {
constexpr KernelLevel thisLevel = KernelLevel::Avx2;
#if defined(__AVX2__)
constexpr bool thisLevelInstructions = true;
#else
constexpr bool thisLevelInstructions = false;
#endif
}  // namespace
}  // namespace pwpoly::kernels

#include "kernels/kernel_body_helpers.h"

namespace pwpoly::kernels {
namespace {
using LooseOps = PlainOps;
}  // namespace
}  // namespace pwpoly::kernels

#include "kernels/level_kernel_definitions.h"

namespace pwpoly::kernels {
// Const rather than constexpr, whose external linkage not every compiler
// gives; its initialiser is still a constant expression, so the table is
// filled at build time and no code runs before main to fill it.
const KernelTable avx2Kernels = thisLevelTable();
}  // namespace pwpoly::kernels
