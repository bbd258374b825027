// The baseline kernels: portable C++, the same bits on every processor. The
// only copy of the 32-bit, PowerPC and Windows builds.
#include "kernels/level_kernels.h"

namespace pwpoly::kernels {
namespace {
constexpr KernelLevel thisLevel = KernelLevel::Baseline;
constexpr bool thisLevelInstructions = true;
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
const KernelTable baselineKernels = thisLevelTable();
}  // namespace pwpoly::kernels
