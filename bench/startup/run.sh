#!/usr/bin/env bash
# Start-up against the ffmpeg program, in one run with the turns interleaved (PAIRS pairs,
# default 7; each turn LOOPS starts, default 20, so the clock's grain does not count):
#   - "tarvelo --version" and "tarvelo --help" against "ffmpeg -version" in wall time
#     (goal: at most 1.0 x);
#   - the main window's first paint on a list of 1,000 items (goal: under 300 ms).
# Usage: bench/startup/run.sh [build folder]
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$top/build}
pairs=${PAIRS:-7}
loops=${LOOPS:-20}
command -v ffmpeg >/dev/null || { echo "missing ffmpeg" >&2; exit 1; }
cmake -S "$top" -B "$build" -DTARVELO_BENCH=ON > /dev/null
cmake --build "$build" --target tarvelo first_paint_bench > /dev/null
bin=$build/src/tarvelo
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$top/bench/common.sh"
export TARVELO_HOME="$work/home" XDG_CONFIG_HOME="$work/config"

# turn COMMAND...: milliseconds one start of the command takes, averaged over LOOPS starts.
turn() {
  local begin end
  "$@" > /dev/null 2>&1 || { echo "failed: $*" >&2; return 1; }
  begin=$(date +%s%N)
  for _ in $(seq "$loops"); do "$@" > /dev/null 2>&1; done
  end=$(date +%s%N)
  awk -v ns=$(( end - begin )) -v n="$loops" 'BEGIN { printf "%.2f\n", ns / n / 1e6 }'
}
: > "$work/version.txt"; : > "$work/help.txt"; : > "$work/ffmpeg.txt"
for i in $(seq "$pairs"); do
  v=$(turn "$bin" --version); f=$(turn ffmpeg -version); h=$(turn "$bin" --help)
  echo "$v" >> "$work/version.txt"; echo "$f" >> "$work/ffmpeg.txt"; echo "$h" >> "$work/help.txt"
  echo "start-up turn $i: tarvelo --version $v ms, ffmpeg -version $f ms, tarvelo --help $h ms"
done
vs=$(median < "$work/version.txt"); fs=$(median < "$work/ffmpeg.txt"); hs=$(median < "$work/help.txt")
awk -v v="$vs" -v h="$hs" -v f="$fs" 'BEGIN {
  printf "start-up median: tarvelo --version %.2f ms, tarvelo --help %.2f ms, ffmpeg -version %.2f ms, ratios %.2f and %.2f (goal <= 1.0)\n", v, h, f, v / f, h / f }'
echo "load: $(uptime | sed 's/.*load average: //')"

# The main window on a list of 1,000 items of a 2 s clip: from main() to its first paint.
ffmpeg -hide_banner -loglevel error -y -f lavfi -i testsrc2=size=640x360:rate=25 \
  -f lavfi -i sine=frequency=440:sample_rate=48000 -t 2 -c:v libx264 -c:a aac "$work/clip.mp4"
: > "$work/paint.txt"
for i in $(seq "$pairs"); do
  QT_QPA_PLATFORM=offscreen "$build/bench/first_paint_bench" "$work/clip.mp4" 2>/dev/null >> "$work/paint.txt"
done
awk '{ print $2 }' "$work/paint.txt" | median | awk '{ printf "main window first paint, 1000 items: median %.1f ms (goal < 300)\n", $1 }'
echo "load: $(uptime | sed 's/.*load average: //')"
