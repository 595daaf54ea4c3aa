#!/usr/bin/env bash
# Two comparisons, each in one run with the turns interleaved (PAIRS pairs, default 3) and
# the medians compared:
#  - joining three 300 MB files with FileJoiner as the joiner does, against cat, into the
#    same folder (goal: at least 0.8 x cat's throughput);
#  - splitting a 60 s 1280x720 clip into 6 pieces with one "tarvelo split", against six runs
#    of the ffmpeg program with -ss/-t and the same encoder settings (goal: at most 0.8 x
#    their wall time).
# Usage: bench/splitjoin/run.sh [build folder]
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$top/build}
pairs=${PAIRS:-3}
for tool in ffmpeg ffprobe /usr/bin/time cmp; do
  command -v "$tool" >/dev/null || { echo "missing $tool" >&2; exit 1; }
done
cmake -S "$top" -B "$build" -DTARVELO_BENCH=ON > /dev/null
cmake --build "$build" --target join_bench tarvelo > /dev/null
bin=$build/src/tarvelo

work=$top/bench/out/splitjoin
mkdir -p "$work"
. "$top/bench/common.sh"

# Joining.
for n in 1 2 3; do
  [ "$(stat -c %s "$work/part$n.bin" 2>/dev/null || echo 0)" = 314572800 ] ||
    head -c 314572800 /dev/urandom > "$work/part$n.bin"
done
parts=("$work/part1.bin" "$work/part2.bin" "$work/part3.bin")
: > "$work/join.txt"; : > "$work/cat.txt"
for i in $(seq 1 "$pairs"); do
  rm -f "$work/joined.bin" "$work/catted.bin"
  j=$(timed "$build/bench/join_bench" "$work/joined.bin" "${parts[@]}")
  c=$(timed sh -c 'cat "$@" > "$0"' "$work/catted.bin" "${parts[@]}")
  cmp -s "$work/joined.bin" "$work/catted.bin" || { echo "the joined file differs from cat's" >&2; exit 1; }
  echo "$j" >> "$work/join.txt"; echo "$c" >> "$work/cat.txt"
  echo "join pair $i: FileJoiner $j s, cat $c s"
done
rm -f "$work/joined.bin" "$work/catted.bin"
js=$(median < "$work/join.txt"); cs=$(median < "$work/cat.txt")
awk -v js="$js" -v cs="$cs" 'BEGIN { printf "join median: FileJoiner %.2f s (%.0f MB/s), cat %.2f s (%.0f MB/s), throughput ratio %.2f (goal >= 0.8)\n", js, 900 / js, cs, 900 / cs, cs / js }'

# Splitting.
src=$work/source.mp4
[ -s "$src" ] || ffmpeg -hide_banner -loglevel error -y \
  -f lavfi -i testsrc2=size=1280x720:rate=30 -f lavfi -i sine=frequency=440:sample_rate=48000 -t 60 \
  -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac -b:a 160k -ac 2 "$src"
bench_home "$bin" "Bench Split"
pieces() { # the six cuts the way a user runs them, one program run each
  for s in 0 10 20 30 40 50; do
    ffmpeg -hide_banner -loglevel error -y -ss "$s" -t 10 -i "$src" -c:v libx264 -b:v 2000k -c:a aac -b:a 128k "$work/ffmpeg/$((s / 10 + 1)).mp4" || return 1
  done
}
export -f pieces
export src work
: > "$work/split.txt"; : > "$work/ffmpeg.txt"
for i in $(seq 1 "$pairs"); do
  rm -rf "$work/tarvelo" "$work/ffmpeg"; mkdir -p "$work/tarvelo" "$work/ffmpeg"
  t=$(timed "$bin" split --parts 6 --scenario "Bench Split" --to "$work/tarvelo" "$src")
  f=$(timed bash -c pieces)
  echo "$t" >> "$work/split.txt"; echo "$f" >> "$work/ffmpeg.txt"
  echo "split pair $i: tarvelo split $t s, six ffmpeg runs $f s"
done
echo "pieces: tarvelo $(for n in 1 2 3 4 5 6; do frames "$work/tarvelo/$n.MP4"; done | awk '{ s += $1 } END { print s }') frames, ffmpeg $(for n in 1 2 3 4 5 6; do frames "$work/ffmpeg/$n.mp4"; done | awk '{ s += $1 } END { print s }') frames"
ts=$(median < "$work/split.txt"); fs=$(median < "$work/ffmpeg.txt")
awk -v ts="$ts" -v fs="$fs" 'BEGIN { printf "split median: tarvelo %.2f s, ffmpeg %.2f s, ratio %.2f (goal <= 0.8)\n", ts, fs, ts / fs }'
echo "load: $(uptime | sed 's/.*load average: //')"
