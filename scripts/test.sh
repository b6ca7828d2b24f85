#!/usr/bin/env bash
# Installs what is missing, builds, and runs the tests in stages, cheapest
# first; the first stage that fails ends the run.
#
#   scripts/test.sh              every stage, in order (what CI runs)
#   scripts/test.sh STAGE...     only the named stages, in the order given
#
# Stages (scripts/test.d/NN-STAGE.sh, run in NN order):
#   ui-unit     front-end unit tests (Node), in two time zones
#   backend     the test build (build/test) and its backend and shell unit tests
#   ui-browser  front-end tests in headless Chromium on the mock backend
#   window      window tests and the end-to-end suite in the real window (Xvfb)
#   sanitizers  the backend tests under ASan + UBSan (build/asan)
#   fuzz        a bounded fuzzing run
# The front-end stages install the locked npm packages (npm ci) when missing.
# QINGHE_JOBS caps the parallel jobs of builds and test runs (default: nproc).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

declare -A stage_script=()
stage_order=()
for script in scripts/test.d/[0-9][0-9]-*.sh; do
  name=$(basename "$script" .sh)
  name=${name#[0-9][0-9]-}
  stage_script[$name]=$script
  stage_order+=("$name")
done

if [ $# -eq 0 ]; then
  chosen=("${stage_order[@]}")
else
  chosen=("$@")
  for name in "${chosen[@]}"; do
    if [ -z "${stage_script[$name]:-}" ]; then
      echo "test: no stage \"$name\"; the stages are: ${stage_order[*]}" >&2
      exit 64
    fi
  done
fi

started=$SECONDS
timings=()
step() { printf '\n==== %s  (%ds so far)\n' "$*" $((SECONDS - started)); }

step "setup"
bash scripts/setup.sh test
timings+=("setup $((SECONDS - started))")

for name in "${chosen[@]}"; do
  step "$name"
  stage_start=$SECONDS
  QINGHE_ROOT="$root" bash "${stage_script[$name]}"
  timings+=("$name $((SECONDS - stage_start))")
done

step "passed: ${chosen[*]}"
printf '%-12s %6s\n' stage seconds
for line in "${timings[@]}"; do printf '%-12s %6s\n' $line; done
