#!/usr/bin/env bash
# P7: a long list. "tarvelo convert" on N copies of one 0.1 s clip (320x240 MPEG-4 + MP3 in
#     AVI) to AVI DivX 700 kb/s + MP3 128 kb/s, its resident memory sampled every 0.5 s.
#     Prints the memory once the first 100 items are done against the memory at the end
#     (goal: flat), and the per-item overhead: the wall time per item less the time the
#     ffmpeg program spends converting one clip inside its process ("-benchmark" rtime,
#     without its start-up; 0 when that is longer), beside a loop of the ffmpeg program over
#     SAMPLE of the clips. The wall time includes probing every item before the first starts.
# Usage: bench/jobs/scale.sh [build folder]   N=n items (default 10000), SAMPLE=n (default 50)
set -euo pipefail
build=${1:-$(cd "$(dirname "$0")/../.." && pwd)/build}
bin="$build/src/tarvelo"
n=${N:-10000}
sample=${SAMPLE:-50}
[ "$n" -gt 100 ] || { echo "N must be over 100" >&2; exit 1; }
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$work"' EXIT
pid=
source "$here/../common.sh"
export TARVELO_HOME="$work/home" XDG_CONFIG_HOME="$work/config" TARVELO_NO_POWEROFF=1 QT_QPA_PLATFORM=offscreen
"$bin" --install >/dev/null
mkdir -p "$TARVELO_HOME/Scens" "$work/clips" "$work/out" "$work/ff"
printf '<?xml version="1.0" encoding="UTF-8" ?>\r\n<XML_DIZ_INFO>\r\n\t<MASTER_PAD_VERSION_INFO>\r\n\t\t<Prefix>[file_name].[convert_extension]</Prefix>\r\n\t\t<ConvertTo>AVI - Audio-Video Interleave</ConvertTo>\r\n\t\t<VideoCodec>DivX Codec</VideoCodec>\r\n\t\t<VideoBitrate>700</VideoBitrate>\r\n\t\t<AudioCodec>MP3 (LAME)</AudioCodec>\r\n\t\t<AudioBitrate>128</AudioBitrate>\r\n\t</MASTER_PAD_VERSION_INFO>\r\n</XML_DIZ_INFO>\r\n\r\n' \
  > "$TARVELO_HOME/Scens/Bench Scale.xml"

ffmpeg -loglevel error -y -f lavfi -i "testsrc=size=320x240:rate=25:duration=0.1" \
  -f lavfi -i "sine=frequency=440:duration=0.1" -c:v mpeg4 -c:a libmp3lame "$work/clip.avi"
python3 - "$work/clip.avi" "$work/clips" "$n" > "$work/list.txt" <<'PY'
import shutil, sys
clip, folder, n = sys.argv[1], sys.argv[2], int(sys.argv[3])
for i in range(1, n + 1):
    name = f"{folder}/c{i:05d}.avi"
    shutil.copyfile(clip, name)
    print(name)
PY

# The reference: the ffmpeg program over SAMPLE clips, one process each, and the time it
# spends converting inside the process.
ff=(-c:v mpeg4 -vtag DIVX -b:v 700k -c:a libmp3lame -b:a 128k)
start=$(date +%s.%N)
for f in $(head -n "$sample" "$work/list.txt"); do
  ffmpeg -loglevel error -y -i "$f" "${ff[@]}" "$work/ff/$(basename "$f")"
done
ffloop=$(awk -v s="$start" -v e="$(date +%s.%N)" -v k="$sample" 'BEGIN { printf "%.4f", (e - s) / k }')
ffinner=$(for f in $(head -n "$sample" "$work/list.txt"); do
  ffmpeg -hide_banner -nostats -benchmark -y -i "$f" "${ff[@]}" "$work/ff/$(basename "$f")" 2>&1 |
    awk -F'rtime=' '/bench: utime/ { sub("s.*", "", $2); print $2 }'
done | median)

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
start=$(date +%s.%N)
"$bin" convert --quiet --scenario "Bench Scale" --to "$work/out" - < "$work/list.txt" >"$work/stdout.txt" 2>"$work/stderr.txt" &
pid=$!
: > "$work/rss.txt"
while kill -0 "$pid" 2>/dev/null; do
  rss=$(awk '/^VmRSS/ { print $2 }' "/proc/$pid/status" 2>/dev/null || true)
  [ -n "$rss" ] && echo "$(ls "$work/out" | wc -l) $rss" >> "$work/rss.txt"
  sleep 0.5
done
status=0
wait "$pid" || status=$?
pid=
wall=$(awk -v s="$start" -v e="$(date +%s.%N)" 'BEGIN { printf "%.2f", e - s }')
load_after=$(cut -d' ' -f1-3 /proc/loadavg)
[ "$status" -eq 0 ] || { echo "P7: tarvelo convert ended with status $status" >&2; tail -5 "$work/stderr.txt" >&2; exit 1; }
written=$(ls "$work/out" | wc -l)
[ "$written" -eq "$n" ] || { echo "P7: $written files written, expected $n" >&2; exit 1; }

# Memory once 100 items are written (the first sample at or past 100), the peak after it,
# and the last sample.
awk -v n="$n" -v wall="$wall" -v ffinner="$ffinner" -v ffloop="$ffloop" -v lb="$load_before" -v la="$load_after" '
  $1 >= 100 && at100 == "" { at100 = $2 }
  at100 != "" && $2 > peak { peak = $2 }
  { last = $2 }
  END {
    per = wall / n
    printf "P7: %d items in %.1f s (load %s before, %s after)\n", n, wall, lb, la
    printf "  resident memory: %.1f MiB after 100 items, %.1f MiB at most after that, %.1f MiB at the end (goal: flat)\n",
           at100 / 1024, peak / 1024, last / 1024
    printf "  per item: tarvelo %.1f ms all told; ffmpeg program %.1f ms a process, %.1f ms converting inside it\n",
           per * 1000, ffloop * 1000, ffinner * 1000
    # The overhead is what an item costs beyond its conversion; with the conversion
    # itself taking longer than that inside the ffmpeg program, it is at most the whole.
    over = per - ffinner
    printf "  per-item overhead: %.1f ms (goal under 20 ms; at most the %.1f ms all told); tarvelo/ffmpeg loop %.2f\n",
           (over > 0 ? over * 1000 : 0), per * 1000, per / ffloop
  }' "$work/rss.txt"
