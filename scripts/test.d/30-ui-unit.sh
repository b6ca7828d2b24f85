#!/usr/bin/env bash
# Front-end unit tests (Node's own test runner), run once per machine time
# zone so that the +08:00 rules cannot lean on the zone of the machine: UTC,
# and a zone west of it whose date lags behind Shanghai's for most of the day.
# The dialog tests drive Debian's Chromium through playwright-core.
set -euo pipefail
root="${QINGHE_ROOT:-$(cd "$(dirname "$0")/../.." && pwd)}"
cd "$root"

node_major=$(node -p 'process.versions.node.split(".")[0]')
if [ "$node_major" -lt 18 ]; then
  echo "ui-unit: Node.js 18 or later is needed (found $(node --version))" >&2
  exit 1
fi
node_flags=()
if [ "$node_major" -ge 20 ]; then
  node_flags+=(--disable-warning=ExperimentalWarning)
fi

# Test tools come from the lock file; install them only when they are missing.
if ! npm ls --depth=0 >/dev/null 2>&1; then
  npm ci --no-audit --no-fund --loglevel=error
fi

mapfile -t test_files < <(find tests/ui/unit -name '*.test.mjs' | sort)
if [ ${#test_files[@]} -eq 0 ]; then
  echo "ui-unit: no test files under tests/ui/unit" >&2
  exit 1
fi

for zone in UTC America/Los_Angeles; do
  echo "ui-unit: TZ=$zone"
  TZ="$zone" node "${node_flags[@]}" --test "${test_files[@]}"
done
