#!/usr/bin/env bash
# A script with TurnLeft + Blur + FadeIn over a 20 s 1280x720 clip, converted to MP4 by
# "tarvelo convert" and by the ffmpeg program with the same filters in its -vf chain, in
# turn (PAIRS pairs, default 3). Prints the wall times, their medians and ratio, the frame
# counts of both outputs and the SSIM between them.
# Usage: bench/effects/run.sh [build folder | tarvelo binary]
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
arg=${1:-$top/build}
bin=$arg
[ -d "$arg" ] && bin=$arg/src/tarvelo
[ -x "$bin" ] || { echo "no tarvelo binary at $bin" >&2; exit 1; }
pairs=${PAIRS:-3}
for tool in ffmpeg ffprobe /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "missing $tool" >&2; exit 1; }
done

work=$top/bench/out/effects
. "$top/bench/common.sh"
mkdir -p "$work/tarvelo" "$work/ffmpeg"
src=$work/source.mp4
[ -s "$src" ] || ffmpeg -hide_banner -loglevel error -y \
  -f lavfi -i testsrc2=size=1280x720:rate=30 -f lavfi -i sine=frequency=440:sample_rate=48000 -t 20 \
  -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac -b:a 160k -ac 2 "$src"
script=$work/effects.avs
printf '#The files:\r\nFile1 = Directshowsource("%s")\r\nvideoclip = File1\r\n\r\n#The effects:\r\nvideoclip = TurnLeft (videoclip)\r\nvideoclip = Blur (videoclip, 1)\r\nvideoclip = FadeIn (videoclip, 25, color=0, fps=24.0)\r\n\r\n#Return the results:\r\nreturn videoclip\r\n' "$src" > "$script"
# The same filters as the frame server builds them: Blur 1 is the kernel (16 32 16) squared, in 4096ths.
kernel="256 512 256 512 1024 512 256 512 256"
vf="transpose=dir=cclock,convolution=0m=$kernel:1m=$kernel:2m=$kernel:0rdiv=1/4096:1rdiv=1/4096:2rdiv=1/4096,fade=type=in:start_frame=0:nb_frames=25"

bench_home "$bin" "Bench Effects"
: > "$work/tarvelo.txt"; : > "$work/ffmpeg.txt"
for i in $(seq 1 "$pairs"); do
  t=$(timed "$bin" convert --overwrite --scenario "Bench Effects" --to "$work/tarvelo" "$script")
  f=$(timed ffmpeg -hide_banner -loglevel error -y -i "$src" -vf "$vf" -c:v libx264 -b:v 2000k -c:a aac -b:a 128k "$work/ffmpeg/effects.mp4")
  echo "$t" >> "$work/tarvelo.txt"; echo "$f" >> "$work/ffmpeg.txt"
  echo "pair $i: tarvelo $t s, ffmpeg $f s"
done
ssim=$(ffmpeg -hide_banner -i "$work/tarvelo/effects.mp4" -i "$work/ffmpeg/effects.mp4" -lavfi ssim -f null - 2>&1 | sed -n 's/.*All:\([0-9.]*\).*/\1/p' | tail -1)
ts=$(median < "$work/tarvelo.txt"); fs=$(median < "$work/ffmpeg.txt")
echo "frames: tarvelo $(frames "$work/tarvelo/effects.mp4"), ffmpeg $(frames "$work/ffmpeg/effects.mp4"); SSIM between them $ssim"
awk -v ts="$ts" -v fs="$fs" 'BEGIN { printf "median: tarvelo %.2f s, ffmpeg %.2f s, ratio %.2f (goal <= 1.05)\n", ts, fs, ts / fs }'
