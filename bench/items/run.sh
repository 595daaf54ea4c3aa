#!/usr/bin/env bash
# Items lists: load and save a 10,000-item list, add 1,000 files (probe excluded).
set -euo pipefail
build=${1:?build folder}
top=$(cd "$(dirname "$0")/../.." && pwd)
cmake -S "$top" -B "$build" -DTARVELO_BENCH=ON > /dev/null
cmake --build "$build" --target items_bench > /dev/null
QT_QPA_PLATFORM=offscreen "$build/bench/items_bench"
