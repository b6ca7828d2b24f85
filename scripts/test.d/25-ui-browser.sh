#!/usr/bin/env bash
# Front-end tests in a real browser: Debian's Chromium, headless, driven by
# playwright-core, loads the page from ui/ (served with the application
# window's Content-Security-Policy) on its mock backend. Screenshots of every
# test land in build/ui-screenshots/.
set -euo pipefail
root="${QINGHE_ROOT:-$(cd "$(dirname "$0")/../.." && pwd)}"
cd "$root"

stage=ui-browser
source "$root/scripts/test.d/node-tools.sh"
chromium="${QINGHE_CHROMIUM:-/usr/bin/chromium}"
if [ ! -x "$chromium" ]; then
  echo "ui-browser: Chromium is needed at $chromium (Debian package \"chromium\"; scripts/setup.sh installs it)" >&2
  exit 1
fi

mapfile -t test_files < <(find tests/ui/browser -name '*.test.mjs' | sort)
if [ ${#test_files[@]} -eq 0 ]; then
  echo "ui-browser: no test files under tests/ui/browser" >&2
  exit 1
fi

rm -rf build/ui-screenshots
node "${node_flags[@]}" --test "${test_files[@]}"
echo "ui-browser: screenshots in build/ui-screenshots/"
