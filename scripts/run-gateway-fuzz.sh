#!/usr/bin/env bash
# Fuzzes the gateway (fuzz/gateway_fuzzer.cpp) for a bounded time: mexFunction
# through the stand-in host, with AddressSanitizer and UndefinedBehaviorSanitizer.
# Replays fuzz/gateway_regressions/ first; fails (non-zero exit) on the first
# input that breaks a rule, leaving it under <build>/fuzz-artifacts/.
#
# Usage: scripts/run-gateway-fuzz.sh [SECONDS]
#   SECONDS                        fuzzing time, default 45
# Environment:
#   PWPOLY_GATEWAY_FUZZ_BUILD_DIR  build directory, default build-fuzz-gateway/
#   PWPOLY_JOBS                    parallel build jobs, default JOBS, else all
#                                  processors
#
# Needs clang and libclang-rt-14-dev (libFuzzer); scripts/run-fuzz.sh installs
# them. The build and the corpus it grew are reused by the next run.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=scripts/lib.sh
source "$root/scripts/lib.sh"
pw_sanitized_fuzz run-gateway-fuzz.sh 'gateway fuzz' pwpoly_fuzz_gateway \
  "${PWPOLY_GATEWAY_FUZZ_BUILD_DIR:-$root/build-fuzz-gateway}" \
  gateway_regressions "${1:-45}" 1024 'every call kept the rules'
