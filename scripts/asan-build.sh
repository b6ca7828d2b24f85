#!/usr/bin/env bash
# Configures and builds build/asan: the backend and its tests under
# AddressSanitizer + UndefinedBehaviorSanitizer, compiled through AFL++'s
# classic GCC instrumentation so that the same build also yields the fuzz
# target. Arguments, if any, name the targets to build (default: all).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
export AFL_CC_COMPILER=GCC AFL_QUIET=1 AFL_DONT_OPTIMIZE=1
cmake -S "$root" -B "$root/build/asan" -DCMAKE_CXX_COMPILER=afl-c++ -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 \
  -DQINGHE_SANITIZE=ON -DQINGHE_WITH_SHELL=OFF -DQINGHE_BENCH=OFF -DQINGHE_AUTOMATION=ON -DQINGHE_FUZZ=ON >/dev/null
targets=()
for target in "$@"; do targets+=(--target "$target"); done
cmake --build "$root/build/asan" -j "$(nproc)" "${targets[@]}"
