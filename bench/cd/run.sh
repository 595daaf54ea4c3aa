#!/usr/bin/env bash
# Three 4-minute items to a CUE/BIN image end to end ("tarvelo cd --image"), against the
# ffmpeg program converting the same items to 44.1 kHz s16le raw PCM and concatenating
# them. Prints both times and the ratio (goal: at most 1.0).
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$top/build}
bin=${TARVELO_BIN:-$build/src/tarvelo}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TARVELO_HOME=$work/home XDG_CONFIG_HOME=$work/config
mkdir -p "$TARVELO_HOME"
"$bin" --install >/dev/null
for f in 330 440 550; do
  ffmpeg -hide_banner -loglevel error -f lavfi -i "testsrc2=size=320x240:rate=25:duration=240" \
    -f lavfi -i "sine=frequency=$f:sample_rate=48000:duration=240" -c:v mpeg4 -c:a mp3 -ac 2 "$work/item$f.avi"
done
items=("$work"/item*.avi)
now() { date +%s.%N; }
t0=$(now)
"$bin" cd --image "$work/image" "${items[@]}" >/dev/null
t1=$(now)
for i in "${items[@]}"; do
  ffmpeg -hide_banner -loglevel error -i "$i" -vn -ar 44100 -ac 2 -f s16le -
done > "$work/ffmpeg.pcm"
t2=$(now)
awk -v a="$t0" -v b="$t1" -v c="$t2" 'BEGIN {
  ours = b - a; theirs = c - b
  printf "tarvelo cd --image: %.2f s\nffmpeg to raw PCM:  %.2f s\nratio: %.2f\n", ours, theirs, ours / theirs }'
