#!/usr/bin/env bash
# Fuzzes "bytes → parse → dispatch" with AFL++ under ASan + UBSan, then replays
# the corpus and every input found with leak checks.
#
#   scripts/fuzz.sh                  one minute (what CI runs), into build/fuzz/run
#   scripts/fuzz.sh --seconds N      N seconds
#   scripts/fuzz.sh --minutes N      a long campaign of N minutes, into build/fuzz/campaign
#   scripts/fuzz.sh --inputs N       stop after about N inputs in all, if that comes first
#   scripts/fuzz.sh --jobs J         J fuzzers side by side (default 1; each takes a core)
#   scripts/fuzz.sh --resume         go on from the findings of the last run (of the same kind)
#   scripts/fuzz.sh --replay         no fuzzing: replay the corpus and the last run's findings
#   scripts/fuzz.sh --out NAME       use build/fuzz/NAME
#
# The target runs in AFL++'s persistent mode on a fixture (a seeded workspace
# and sample files) made once on a RAM disk: <out>/ram, a link into /dev/shm
# while running. Fails on any crash, any answer that shows a fault and any
# leak, and on any input that AFL++'s two-second guard stopped and that still
# gives no answer within the replay's one-minute guard (a loaded machine can
# slow an input past two seconds; that alone is no fault).
# In <out>: the target, findings/ (AFL++'s output, with crashes/
# and hangs/), afl-*.log, replay.log and summary.txt.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/fuzz"

seconds=60
jobs=1
replay_only=0
resume=0
inputs=0
name=run
while [ $# -gt 0 ]; do
  case "$1" in
    --seconds) seconds="$2"; shift 2 ;;
    --minutes) seconds=$(( $2 * 60 )); name=campaign; shift 2 ;;
    --inputs) inputs="$2"; shift 2 ;;
    --jobs) jobs="$2"; shift 2 ;;
    --resume) resume=1; shift ;;
    --replay) replay_only=1; shift ;;
    --out) name="$2"; shift 2 ;;
    *) echo "usage: scripts/fuzz.sh [--seconds N | --minutes N] [--inputs N] [--jobs J] [--resume] [--replay]" \
         "[--out NAME]" >&2
       exit 2 ;;
  esac
done
out="$build/$name"
mkdir -p "$out"

# ---------------------------------------------------------------- build
# The optimised sanitizer build, traced for AFL++ (fuzz/CMakeLists.txt).
bash "$root/scripts/asan-build.sh" qinghe_fuzz_dispatch >/dev/null
# A copy, put in place by a rename: a later build leaves a running campaign alone.
target="$out/qinghe_fuzz_dispatch"
cp "$root/build/asan/fuzz/qinghe_fuzz_dispatch" "$target.new"
mv "$target.new" "$target"
dictionary="$root/fuzz/dispatch.dict"
corpus="$root/fuzz/corpus"

# Every command name and placeholder the target knows has its dictionary entry.
missing=()
while IFS= read -r word; do
  grep -qF "=\"$word\"" "$dictionary" || grep -qF "=\"\\\"$word\\\"\"" "$dictionary" || missing+=("$word")
done < <("$target" --vocabulary)
if [ ${#missing[@]} -ne 0 ]; then
  echo "fuzz: fuzz/dispatch.dict lacks: ${missing[*]}" >&2
  exit 1
fi

# ---------------------------------------------------------------- RAM disk
ram="$out/ram"
rm -rf "$ram"
if [ -d /dev/shm ] && [ -w /dev/shm ] && [ "$(stat -f -c %T /dev/shm)" = tmpfs ]; then
  shm=$(mktemp -d /dev/shm/qinghe-fuzz.XXXXXX)
  ln -s "$shm" "$ram"
else
  shm=""
  mkdir -p "$ram"
  echo "fuzz: /dev/shm is not a writable tmpfs; the fixtures stay on disk (slower)" >&2
fi
cleanup() {
  [ -n "$shm" ] && rm -rf "$shm"
  rm -rf "$ram"
}
trap cleanup EXIT
export QINGHE_FUZZ_DIR="$ram" TMPDIR="$ram"

findings="$out/findings"
summary="$out/summary.txt"
: >"$summary"
note() { echo "$*" | tee -a "$summary"; }

# ---------------------------------------------------------------- fuzz
if [ "$replay_only" -eq 0 ]; then
  input=("$corpus")
  if [ "$resume" -eq 1 ] && [ -d "$findings" ]; then
    input=(-)
  else
    rm -rf "$findings"
  fi
  rm -f "$out"/afl-*.log
  # While fuzzing: no leak checks (the replay does them) and no allocation
  # stacks (nobody reads the reports here; the replay prints full ones).
  export AFL_SKIP_CPUFREQ=1 AFL_NO_UI=1 AFL_NO_AFFINITY=1 AFL_I_DONT_CARE_ABOUT_MISSING_CRASHES=1
  export ASAN_OPTIONS=abort_on_error=1:symbolize=0:detect_leaks=0:malloc_context_size=0
  export LSAN_OPTIONS=detect_leaks=0:symbolize=0
  export UBSAN_OPTIONS=halt_on_error=1:abort_on_error=1:symbolize=0:malloc_context_size=0
  limit=()
  [ "$inputs" -gt 0 ] && limit=(-E $((inputs / jobs)))
  pids=()
  for ((i = 0; i < jobs; i++)); do
    role=(-M main)
    [ "$i" -gt 0 ] && role=(-S "secondary$i")
    # -t: a hang guard of 2 s per input; a command takes a few milliseconds.
    mkdir -p "$ram/afl-$i"
    AFL_TMPDIR="$ram/afl-$i" timeout $((seconds + 300)) afl-fuzz "${role[@]}" -m none -t 2000 -V "$seconds" "${limit[@]}" -x "$dictionary" \
      -i "${input[@]}" -o "$findings" -- "$target" >"$out/afl-$i.log" 2>&1 &
    pids+=($!)
  done
  failed=0
  for ((i = 0; i < jobs; i++)); do
    wait "${pids[$i]}" || { echo "fuzz: afl-fuzz $i failed:" >&2; tail -30 "$out/afl-$i.log" >&2; failed=1; }
  done
  [ "$failed" -eq 0 ] || exit 1

  total_execs=0
  for stats in "$findings"/*/fuzzer_stats; do
    instance=$(basename "$(dirname "$stats")")
    value() { sed -n "s/^$1 *: //p" "$stats"; }
    note "fuzz: $instance: $(value execs_done) inputs at $(value execs_per_sec)/s, $(value corpus_count) paths" \
      "($(value bitmap_cvg) of the map), stability $(value stability), $(value saved_crashes) crashes," \
      "$(value saved_hangs) hangs"
    total_execs=$((total_execs + $(value execs_done)))
  done
  note "fuzz: $total_execs inputs in all"
fi

crashes=$(find "$findings" -path '*/crashes/id*' -type f 2>/dev/null | sort)
hangs=$(find "$findings" -path '*/hangs/id*' -type f 2>/dev/null | sort)
if [ -n "$hangs" ]; then
  note "fuzz: inputs that outran the two-second guard (replayed below with a one-minute guard):"
  note "$hangs"
fi
if [ -n "$crashes" ]; then
  note "fuzz: crashing inputs:"
  note "$crashes"
fi

# ---------------------------------------------------------------- replay
# The corpus, every input found and every input that outran the guard, in one
# process, each reset to the seeded workspace, with a one-minute hang guard and
# followed by a leak check; crashes too, to print their reports.
replay_log="$out/replay.log"
: >"$replay_log"
export ASAN_OPTIONS=abort_on_error=1:detect_leaks=1 LSAN_OPTIONS=detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:abort_on_error=1:print_stacktrace=1
mapfile -t inputs < <(find "$corpus" "$findings" -type f \
  \( -path "$corpus/*" -o -path '*/queue/id*' -o -path '*/hangs/id*' \) 2>/dev/null | sort)
if ! "$target" "${inputs[@]}" >/dev/null 2>>"$replay_log"; then
  note "fuzz: the replay failed:"
  tail -40 "$replay_log" | tee -a "$summary" >&2
  exit 1
fi
for crash in $crashes; do
  echo "==== $crash" >>"$replay_log"
  "$target" "$crash" >/dev/null 2>>"$replay_log" || true
done
if [ -n "$crashes" ]; then
  echo "fuzz: reports in $replay_log" >&2
  exit 1
fi
note "fuzz: ${#inputs[@]} inputs replayed: no crash, no leak"
