#!/usr/bin/env bash
# Runs every benchmark in bench/*/run.sh against the given build folder and prints
# their figures; each one compares Tarvelo with the reference programs in the same run.
set -euo pipefail
build=${1:-$(cd "$(dirname "$0")/.." && pwd)/build}
here=$(cd "$(dirname "$0")" && pwd)
status=0
for script in "$here"/*/run.sh; do
  [ -e "$script" ] || continue
  echo "== $(basename "$(dirname "$script")")"
  bash "$script" "$build" || status=1
done
exit $status
