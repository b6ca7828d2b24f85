#!/usr/bin/env bash
# The program in its real window, each test file under its own Xvfb: the
# window tests, then the end-to-end suite through WebKitWebDriver. A failed
# test leaves the driver's log, the program's standard error and a picture of
# the screen in build/test-artifacts/<file>/<test>/; the suite's screenshots
# are in build/e2e-screenshots/.
set -euo pipefail
root="${QINGHE_ROOT:-$(cd "$(dirname "$0")/../.." && pwd)}"
bash "$root/scripts/test-build.sh"
ctest --test-dir "$root/build/test" --output-on-failure --no-tests=error -j "${QINGHE_JOBS:-$(nproc)}" -L '^(window|e2e)$'
