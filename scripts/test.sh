#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the backend tests in
# a normal and in a sanitizer build, the window tests, the end-to-end suite in
# the real window, the front-end tests.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=$(nproc)

started=$SECONDS
step() { printf '\n==== %s  (%ds so far)\n' "$*" $((SECONDS - started)); }

step "setup"
bash scripts/setup.sh test

step "build (test build)"
cmake -S . -B build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
  -DQINGHE_AUTOMATION=ON >/dev/null
cmake --build build/test -j "$jobs"

step "tests (test build)"
ctest --test-dir build/test --output-on-failure -j "$jobs" -LE e2e

step "end-to-end (the program in its real window)"
ctest --test-dir build/test --output-on-failure -j "$jobs" -L e2e

step "build (AddressSanitizer + UndefinedBehaviorSanitizer)"
bash scripts/asan-build.sh

step "tests (sanitizers)"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build/asan --output-on-failure -j "$jobs"

for extra in scripts/test.d/*.sh; do
  [ -e "$extra" ] || continue
  step "$(basename "$extra" .sh)"
  QINGHE_ROOT="$root" bash "$extra"
done

step "all tests passed"
