#!/usr/bin/env bash
# The backend and its tests under AddressSanitizer + UndefinedBehaviorSanitizer
# (scripts/asan-build.sh: build/asan), leaks included.
set -euo pipefail
root="${QINGHE_ROOT:-$(cd "$(dirname "$0")/../.." && pwd)}"
bash "$root/scripts/asan-build.sh"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir "$root/build/asan" --output-on-failure --no-tests=error -j "${QINGHE_JOBS:-$(nproc)}"
