#!/usr/bin/env bash
# Our own player against the ffmpeg program decoding the same file at its own pace:
#   20 s 1920x1080 30 fps H.264/AAC, drawn off-screen at full size, no sound device
#   figures: pictures dropped (goal 0), Play to first picture (goal < 150 ms), CPU seconds
#   of the whole playback against `ffmpeg -re -i FILE -f null -` (goal <= 1.3 x)
# Usage: bench/player/run.sh [build folder]   (RUNS=n sets the runs, default 3; medians)
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$top/build}
runs=${RUNS:-3}
work=$top/bench/out/player
mkdir -p "$work"
for tool in ffmpeg /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "missing $tool (scripts/setup.sh bench installs it)" >&2; exit 1; }
done
cmake -S "$top" -B "$build" -DTARVELO_BENCH=ON >/dev/null
cmake --build "$build" --target player_bench >/dev/null
player=$build/bench/player_bench

src=$work/source_1080p.mp4
[ -s "$src" ] || ffmpeg -hide_banner -loglevel error -y \
  -f lavfi -i testsrc2=size=1920x1080:rate=30 -f lavfi -i sine=frequency=440:sample_rate=48000 -t 20 \
  -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac -ac 2 "$src"

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
: > "$work/player.txt"; : > "$work/ffmpeg.txt"
for i in $(seq "$runs"); do
  QT_QPA_PLATFORM=offscreen "$player" "$src" >> "$work/player.txt"
  /usr/bin/time -f "%U %S" ffmpeg -hide_banner -loglevel error -re -i "$src" -f null - 2>&1 \
    | awk '{ print $1 + $2 }' >> "$work/ffmpeg.txt"
done
dropped=$(awk '{ print $4 }' "$work/player.txt" | median)
first=$(awk '{ print $6 }' "$work/player.txt" | median)
cpu=$(awk '{ print $8 }' "$work/player.txt" | median)
ff=$(median < "$work/ffmpeg.txt")
echo "player: $runs runs, medians"
echo "  pictures dropped: $dropped (goal 0)"
echo "  Play to first picture: $first ms (goal < 150)"
echo "  CPU s: player $cpu  ffmpeg -re $ff  ratio $(awk -v a="$cpu" -v b="$ff" 'BEGIN { printf "%.2f", a / b }') (goal <= 1.30)"
echo "  load: $(uptime | sed 's/.*load average: //')"
