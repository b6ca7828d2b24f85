#!/usr/bin/env bash
# Configures and builds build/asan: the backend and its tests under
# AddressSanitizer + UndefinedBehaviorSanitizer, optimised (-O1), with the core
# traced for AFL++ so that the same build yields the fuzz target
# (fuzz/CMakeLists.txt). Every option the sanitizer and fuzz stages rely on is
# set here, whatever an earlier configuration left in the cache. Arguments, if
# any, name the targets to build (default: all).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
# g++ itself builds this folder, and CMake keeps the compiler a folder was
# configured with: a folder configured with AFL++'s compiler wrapper starts afresh.
if grep -qs '^CMAKE_CXX_COMPILER:.*afl-' "$root/build/asan/CMakeCache.txt"; then rm -rf "$root/build/asan"; fi
cmake -S "$root" -B "$root/build/asan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" \
  -DQINGHE_SANITIZE=ON -DQINGHE_WITH_SHELL=OFF -DQINGHE_TESTS=ON -DQINGHE_BENCH=OFF -DQINGHE_AUTOMATION=ON \
  -DQINGHE_FUZZ=ON -DQINGHE_WERROR=ON >/dev/null
targets=()
for target in "$@"; do targets+=(--target "$target"); done
cmake --build "$root/build/asan" -j "${QINGHE_JOBS:-$(nproc)}" "${targets[@]}"
