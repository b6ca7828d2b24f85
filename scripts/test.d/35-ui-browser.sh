#!/usr/bin/env bash
# Front-end tests in a real browser: Debian's Chromium, headless, driven by
# playwright-core, loads the page from ui/ (served with the application
# window's Content-Security-Policy) on its mock backend. Screenshots of every
# test land in build/ui-screenshots/.
set -euo pipefail
root="${QINGHE_ROOT:-$(cd "$(dirname "$0")/../.." && pwd)}"
cd "$root"

node_major=$(node -p 'process.versions.node.split(".")[0]')
if [ "$node_major" -lt 18 ]; then
  echo "ui-browser: Node.js 18 or later is needed (found $(node --version))" >&2
  exit 1
fi
chromium="${QINGHE_CHROMIUM:-/usr/bin/chromium}"
if [ ! -x "$chromium" ]; then
  echo "ui-browser: Chromium is needed at $chromium (Debian package \"chromium\"; scripts/setup.sh installs it)" >&2
  exit 1
fi

# Test tools come from the lock file; install them only when they are missing.
if ! npm ls --depth=0 >/dev/null 2>&1; then
  npm ci --no-audit --no-fund --loglevel=error
fi

mapfile -t test_files < <(find tests/ui/browser -name '*.test.mjs' | sort)
if [ ${#test_files[@]} -eq 0 ]; then
  echo "ui-browser: no test files under tests/ui/browser" >&2
  exit 1
fi

rm -rf build/ui-screenshots
node --test "${test_files[@]}"
echo "ui-browser: screenshots in build/ui-screenshots/"
