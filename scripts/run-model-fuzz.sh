#!/usr/bin/env bash
# Fuzzes the model's text reader (fuzz/model_text_fuzzer.cpp) for a bounded
# time, with AddressSanitizer and UndefinedBehaviorSanitizer.
# Replays fuzz/model_regressions/ first; fails (non-zero exit) on the first
# input that breaks a rule, leaving it under <build>/fuzz-artifacts/.
#
# Usage: scripts/run-model-fuzz.sh [SECONDS]
#   SECONDS                        fuzzing time, default 30
# Environment:
#   PWPOLY_MODEL_FUZZ_BUILD_DIR  build directory, default build-fuzz-model/
#   PWPOLY_JOBS                    parallel build jobs, default JOBS, else all
#                                  processors
#
# Needs clang and libclang-rt-14-dev (libFuzzer); scripts/run-fuzz.sh installs
# them. The build and the corpus it grew are reused by the next run.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=scripts/lib.sh
source "$root/scripts/lib.sh"
pw_sanitized_fuzz run-model-fuzz.sh 'model text fuzz' pwpoly_fuzz_model_text \
  "${PWPOLY_MODEL_FUZZ_BUILD_DIR:-$root/build-fuzz-model}" \
  model_regressions "${1:-30}" 4096 'every text was read or refused cleanly'
