#!/usr/bin/env bash
# Configures and builds build/test: the test build of everything (the program
# with its automation seams for the window tests, the tests, the benchmarks),
# warnings as errors. Every option the stages rely on is set here, whatever an
# earlier configuration left in the cache: a window stage on a build without
# the window would find no test to run. Arguments, if any, name the targets to
# build (default: all).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cmake -S "$root" -B "$root/build/test" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
  -DQINGHE_WITH_SHELL=ON -DQINGHE_TESTS=ON -DQINGHE_BENCH=ON -DQINGHE_AUTOMATION=ON -DQINGHE_WERROR=ON \
  -DQINGHE_SANITIZE=OFF -DQINGHE_FUZZ=OFF >/dev/null
targets=()
for target in "$@"; do targets+=(--target "$target"); done
cmake --build "$root/build/test" -j "${QINGHE_JOBS:-$(nproc)}" "${targets[@]}"
