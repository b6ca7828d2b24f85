#!/usr/bin/env bash
# Configures and builds build/test: the test build of everything (the program
# with its automation seams for the window tests, the tests, the benchmarks),
# warnings as errors. Arguments, if any, name the targets to build (default: all).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cmake -S "$root" -B "$root/build/test" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
  -DQINGHE_AUTOMATION=ON -DQINGHE_WERROR=ON >/dev/null
targets=()
for target in "$@"; do targets+=(--target "$target"); done
cmake --build "$root/build/test" -j "${QINGHE_JOBS:-$(nproc)}" "${targets[@]}"
