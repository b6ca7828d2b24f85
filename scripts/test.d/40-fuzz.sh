#!/usr/bin/env bash
# A bounded fuzzing run over "bytes → parse → dispatch" under ASan + UBSan
# (about a minute; QINGHE_FUZZ_SECONDS changes it), then the corpus and every
# input found replayed with leak checks. See scripts/fuzz.sh.
set -euo pipefail
root="${QINGHE_ROOT:-$(cd "$(dirname "$0")/../.." && pwd)}"
exec bash "$root/scripts/fuzz.sh" --seconds "${QINGHE_FUZZ_SECONDS:-60}"
