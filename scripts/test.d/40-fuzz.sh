#!/usr/bin/env bash
# A bounded fuzzing run over "bytes → parse → dispatch" under ASan + UBSan.
# Any crash fails; then the whole corpus is replayed once with leak checks.
set -euo pipefail
root="${QINGHE_ROOT:-$(cd "$(dirname "$0")/../.." && pwd)}"
build="$root/build/asan"
seconds="${QINGHE_FUZZ_SECONDS:-60}"

# The sanitizer build of the tests is instrumented for AFL++ and holds the target.
bash "$root/scripts/asan-build.sh" qinghe_fuzz_dispatch >/dev/null
target="$build/fuzz/qinghe_fuzz_dispatch"

findings="$build/findings"
rm -rf "$findings" "$build/tmp"
mkdir -p "$build/tmp"
export TMPDIR="$build/tmp"
export QINGHE_FUZZ_WORKSPACE="$build/tmp/shared"
mkdir -p "$QINGHE_FUZZ_WORKSPACE"
AFL_SKIP_CPUFREQ=1 AFL_I_DONT_CARE_ABOUT_MISSING_CRASHES=1 AFL_NO_UI=1 AFL_NO_AFFINITY=1 \
ASAN_OPTIONS=abort_on_error=1:symbolize=0:detect_leaks=0 \
UBSAN_OPTIONS=halt_on_error=1:abort_on_error=1 \
  timeout $((seconds + 120)) afl-fuzz -m none -t 5000 -V "$seconds" -i "$root/fuzz/corpus" -o "$findings" \
  -- "$target" @@ >"$build/afl.log" 2>&1 || { tail -30 "$build/afl.log"; exit 1; }

stats="$findings/default/fuzzer_stats"
grep -E '^(execs_done|execs_per_sec|corpus_count|saved_crashes|saved_hangs)' "$stats" || true
crashes=$(find "$findings/default/crashes" -type f ! -name README.txt | wc -l)
if [ "$crashes" -ne 0 ]; then
  echo "fuzz: $crashes crashing input(s):" >&2
  find "$findings/default/crashes" -type f ! -name README.txt >&2
  exit 1
fi

# Replay every input found, in one process, with leak detection on.
ASAN_OPTIONS=abort_on_error=1:detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  "$target" "$findings"/default/queue/id* >/dev/null 2>"$build/replay.log" || { tail -40 "$build/replay.log"; exit 1; }
echo "fuzz: no crash, no leak"
