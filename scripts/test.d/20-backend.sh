#!/usr/bin/env bash
# The test build (scripts/test-build.sh: build/test, warnings as errors) and
# every test in it but the window and end-to-end ones: the backend's tests by
# area, the shell's window-free unit tests, one pass of the benchmarks.
set -euo pipefail
root="${QINGHE_ROOT:-$(cd "$(dirname "$0")/../.." && pwd)}"
bash "$root/scripts/test-build.sh"
ctest --test-dir "$root/build/test" --output-on-failure --no-tests=error -j "${QINGHE_JOBS:-$(nproc)}" -LE '^(window|e2e)$'
