#!/usr/bin/env bash
# Likeness target cost: a 20 s 1280x720 test picture converted to MP4 H.264 by
# `tarvelo convert` with an SSIM target of 0.98 (samples searched, then one encode), against
# the same scenario with the rate factor the search chose given outright (one plain encode).
# Runs alternate (PAIRS pairs, default 3) so that a load that comes and goes falls on both
# alike. Prints the medians, their ratio (goal <= 1.35), the search's share of the job as the
# job's log tells it, the whole file's SSIM against the source, and the machine's load.
# Usage: bench/quality/run.sh [build folder]
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$top/build}
pairs=${PAIRS:-3}
work=$top/bench/out/quality
mkdir -p "$work"
. "$top/bench/common.sh"
for tool in ffmpeg /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "missing $tool (scripts/setup.sh bench installs it)" >&2; exit 1; }
done
cmake --build "$build" --target tarvelo >/dev/null
tarvelo=$build/src/tarvelo

src=$work/source.mkv
[ -s "$src" ] || ffmpeg -hide_banner -loglevel error -y -f lavfi -i "testsrc2=size=1280x720:rate=30,format=yuv420p" \
  -t 20 -c:v libx264 -preset veryfast -crf 8 "$src"

bench_home "$tarvelo" Plain
bench_scenario Target "ConvertTo=MP4 - MPEG4 Container" VideoCodec=H.264/AVC AudioCodec=Empty TargetSSIM=0.98

# One run first, to learn the rate factor the search settles on.
"$tarvelo" convert --scenario Target --overwrite --verbose --to "$work/target" "$src" >"$work/target.log" 2>&1 || { cat "$work/target.log" >&2; exit 1; }
crf=$(grep -o 'Quality target SSIM 0.98: CRF [0-9.]*' "$work/target.log" | awk '{ print $NF }' | head -1)
[ -n "$crf" ] || { echo "no rate factor in the log:" >&2; cat "$work/target.log" >&2; exit 1; }
bench_scenario Plain "ConvertTo=MP4 - MPEG4 Container" VideoCodec=H.264/AVC AudioCodec=Empty "VideoQuality=$crf"

mine=() plain=()
echo "load before: $(uptime)"
for i in $(seq "$pairs"); do
  mine+=("$(timed "$tarvelo" convert --scenario Target --overwrite --to "$work/target" "$src")")
  plain+=("$(timed "$tarvelo" convert --scenario Plain --overwrite --to "$work/plain" "$src")")
done
echo "load after:  $(uptime)"
t=$(printf '%s\n' "${mine[@]}" | median)
p=$(printf '%s\n' "${plain[@]}" | median)
echo "SSIM target 0.98 (search + encode): ${mine[*]} s, median $t s"
echo "CRF $crf given outright (one encode):  ${plain[*]} s, median $p s"
awk -v a="$t" -v b="$p" 'BEGIN { printf "ratio %.2f (goal <= 1.35)\n", a / b }'
grep -o 'Quality target SSIM.*' "$work/target.log" | sed 's/^/log: /'
whole=$(ffmpeg -hide_banner -i "$work/target/source.mp4" -i "$src" -lavfi ssim -f null - 2>&1 | grep -o 'All:[0-9.]*' | tail -1)
echo "whole file against the source (ffmpeg ssim): $whole (target 0.98, goal within 0.003)"
