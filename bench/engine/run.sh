#!/usr/bin/env bash
# Converter engine benchmarks, each compared with the reference programs in the same run:
#   P1  20 s 1280x720 30 fps H.264/AAC MP4 -> MP4 H.264 2000 kb/s + AAC 128 kb/s
#       (engine vs ffmpeg vs HandBrakeCLI; wall time medians, peak memory)
#   P2  the same source -> AVI MPEG-4 (DIVX) 1500 kb/s + MP3 128 kb/s (engine vs ffmpeg)
#   P3  probing 1,000 small files in one process vs ffprobe once per file
# then cli_vs_ffmpeg.sh: P1 and P2 as whole "tarvelo convert" processes against the ffmpeg
# program, with SSIM and size, and P2 as a one-item job with the defaults against --jobs 1.
# Usage: bench/engine/run.sh [build folder]   (RUNS=n sets the runs per command, default 3)
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$top/build}
runs=${RUNS:-3}
work=$top/bench/out/engine
mkdir -p "$work"
# Needs only the ffmpeg program beside the built tarvelo, so it runs before the tools below
# are asked for.
bash "$top/bench/engine/cli_vs_ffmpeg.sh" "$build"

for tool in ffmpeg ffprobe hyperfine HandBrakeCLI /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "missing $tool (scripts/setup.sh bench installs it)" >&2; exit 1; }
done
cmake -S "$top" -B "$build" -DTARVELO_BENCH=ON >/dev/null
cmake --build "$build" --target engine_bench >/dev/null
engine=$build/bench/engine_bench

src=$work/p1_source.mp4
[ -s "$src" ] || ffmpeg -hide_banner -loglevel error -y \
  -f lavfi -i testsrc2=size=1280x720:rate=30 -f lavfi -i sine=frequency=440:sample_rate=48000 -t 20 \
  -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac -b:a 160k -ac 2 "$src"

median() { # hyperfine CSV file, command index -> median seconds
  awk -F, -v row="$(( $2 + 2 ))" 'NR == row { printf "%.3f", $4 }' "$1"
}
peak_kb() { /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F: '/Maximum resident set size/ {gsub(/ /,"",$2); print $2}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

echo "P1: MP4 H.264 2000 kb/s + AAC 128 kb/s ($runs runs each)"
p1_engine="$engine convert $src $work/p1_engine.mp4 7 1 1 2000 128"
p1_ffmpeg="ffmpeg -hide_banner -loglevel error -y -i $src -c:v libx264 -b:v 2000k -c:a aac -b:a 128k $work/p1_ffmpeg.mp4"
p1_hb="HandBrakeCLI -i $src -o $work/p1_hb.mp4 -f av_mp4 -e x264 --encoder-preset medium -b 2000 -E av_aac -B 128"
hyperfine --runs "$runs" --export-csv "$work/p1.csv" -n engine "$p1_engine" -n ffmpeg "$p1_ffmpeg" \
  -n handbrake "$p1_hb 2>/dev/null" >/dev/null
e=$(median "$work/p1.csv" 0); f=$(median "$work/p1.csv" 1); h=$(median "$work/p1.csv" 2)
echo "  median s: engine $e  ffmpeg $f  HandBrakeCLI $h"
echo "  engine/ffmpeg $(ratio "$e" "$f") (goal <= 1.00)  engine/HandBrakeCLI $(ratio "$e" "$h") (goal <= 0.92)"
me=$(peak_kb $p1_engine); mf=$(peak_kb $p1_ffmpeg)
echo "  peak memory KB: engine $me  ffmpeg $mf (goal: engine <= ffmpeg)"

echo "P2: AVI MPEG-4 1500 kb/s + MP3 128 kb/s ($runs runs each)"
p2_engine="$engine convert $src $work/p2_engine.avi 1 1 1 1500 128"
p2_ffmpeg="ffmpeg -hide_banner -loglevel error -y -i $src -c:v mpeg4 -vtag DIVX -b:v 1500k -c:a libmp3lame -b:a 128k $work/p2_ffmpeg.avi"
hyperfine --runs "$runs" --export-csv "$work/p2.csv" -n engine "$p2_engine" -n ffmpeg "$p2_ffmpeg" >/dev/null
e=$(median "$work/p2.csv" 0); f=$(median "$work/p2.csv" 1)
echo "  median s: engine $e  ffmpeg $f  engine/ffmpeg $(ratio "$e" "$f") (goal <= 0.90)"

echo "P3: probing 1,000 small files"
probe=$work/probe
if [ ! -s "$probe/f999.mp4" ]; then
  mkdir -p "$probe"
  ffmpeg -hide_banner -loglevel error -y -f lavfi -i testsrc2=size=160x120:rate=25 -f lavfi -i sine -t 1 \
    -c:v libx264 -pix_fmt yuv420p -c:a aac "$probe/f0.mp4"
  for i in $(seq 1 999); do cp "$probe/f0.mp4" "$probe/f$i.mp4"; done
fi
hyperfine --runs "$runs" --export-csv "$work/p3.csv" -n engine "$engine probe $probe/*.mp4" \
  -n ffprobe "for f in $probe/*.mp4; do ffprobe -v error -show_format -show_streams \"\$f\" >/dev/null; done" >/dev/null
e=$(median "$work/p3.csv" 0); f=$(median "$work/p3.csv" 1)
echo "  median s: engine $e  ffprobe per file $f  speed-up $(ratio "$f" "$e")x (goal >= 5)"
