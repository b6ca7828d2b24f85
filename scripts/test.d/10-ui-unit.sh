#!/usr/bin/env bash
# Front-end unit tests (Node's own test runner), run once per machine time
# zone so that the +08:00 rules cannot lean on the zone of the machine: UTC,
# and a zone west of it whose date lags behind Shanghai's for most of the day.
# The dialog tests drive Debian's Chromium through playwright-core.
set -euo pipefail
root="${QINGHE_ROOT:-$(cd "$(dirname "$0")/../.." && pwd)}"
cd "$root"

stage=ui-unit
source "$root/scripts/test.d/node-tools.sh"

mapfile -t test_files < <(find tests/ui/unit -name '*.test.mjs' | sort)
if [ ${#test_files[@]} -eq 0 ]; then
  echo "ui-unit: no test files under tests/ui/unit" >&2
  exit 1
fi

for zone in UTC America/Los_Angeles; do
  echo "ui-unit: TZ=$zone"
  TZ="$zone" node "${node_flags[@]}" --test "${test_files[@]}"
done
