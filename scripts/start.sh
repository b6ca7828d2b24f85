#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh run
cmake -S . -B build/app -DCMAKE_BUILD_TYPE=Release -DQINGHE_TESTS=OFF -DQINGHE_BENCH=OFF >/dev/null
cmake --build build/app --target qinghe -j "$(nproc)"
exec build/app/qinghe
