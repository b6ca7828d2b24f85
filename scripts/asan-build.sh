#!/usr/bin/env bash
# Configures and builds build/asan: the backend and its tests under
# AddressSanitizer + UndefinedBehaviorSanitizer. Arguments, if any, name the
# targets to build (default: all). The fuzz target has a build of its own
# (scripts/fuzz.sh).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
# Earlier versions compiled this folder through AFL++'s wrapper: start those afresh.
if grep -qs '^CMAKE_CXX_COMPILER:.*afl-' "$root/build/asan/CMakeCache.txt"; then rm -rf "$root/build/asan"; fi
cmake -S "$root" -B "$root/build/asan" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 \
  -DQINGHE_SANITIZE=ON -DQINGHE_WITH_SHELL=OFF -DQINGHE_BENCH=OFF -DQINGHE_AUTOMATION=ON -DQINGHE_FUZZ=OFF >/dev/null
targets=()
for target in "$@"; do targets+=(--target "$target"); done
cmake --build "$root/build/asan" -j "$(nproc)" "${targets[@]}"
