#!/usr/bin/env bash
# P1 and P2 as whole processes: "tarvelo convert" against the ffmpeg program, one of each
# in turn (pairs alternate, so a burst of load on the shared machine hits both sides),
# every run under /usr/bin/time -v for its wall time and peak memory.
#   P1  20 s 1280x720 30 fps H.264/AAC MP4 -> MP4 H.264 2000 kb/s + AAC 128 kb/s
#   P2  the same source -> AVI MPEG-4 (DIVX) 1500 kb/s + MP3 128 kb/s, a job of one item with
#       the defaults (no --jobs): its run must get every core, not the share of a lane
#   P2J1  P2 with "--jobs 1", for comparison with the defaults
#   P4  the same source -> MKV H.265 + Opus 128 kb/s (libx265 preset fast, its own rate factor)
#   P5  the same source -> WebM VP9 + Opus 128 kb/s (libvpx-vp9 rate factor 32, cpu-used 4, row-mt)
#   Every case also compares the pictures and the files: SSIM of each output against the
#   source, and the sizes (goal: SSIM within 0.002 of the ffmpeg program's, size within 3 %).
# Usage: bench/engine/cli_vs_ffmpeg.sh [build folder | tarvelo binary]
#   PAIRS=n pairs per case (default 5); CASES="P1 P2 P2J1 P4 P5" chooses the cases (default
#   P1 P2 P2J1). The load of the machine is printed with every case.
# Prints one line per pair (raw figures), the medians of each side and of the pairs' ratios.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
arg=${1:-$top/build}
bin=$arg
[ -d "$arg" ] && bin=$arg/src/tarvelo
[ -x "$bin" ] || { echo "no tarvelo binary at $bin" >&2; exit 1; }
pairs=${PAIRS:-5}
cases=${CASES:-P1 P2 P2J1}
for tool in ffmpeg /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "missing $tool" >&2; exit 1; }
done

work=$top/bench/out/cli
mkdir -p "$work"
src=$work/p1_source.mp4
[ -s "$src" ] || ffmpeg -hide_banner -loglevel error -y \
  -f lavfi -i testsrc2=size=1280x720:rate=30 -f lavfi -i sine=frequency=440:sample_rate=48000 -t 20 \
  -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac -b:a 160k -ac 2 "$src"

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export TARVELO_HOME="$home/home" XDG_CONFIG_HOME="$home/config" TARVELO_NO_POWEROFF=1 QT_QPA_PLATFORM=offscreen
"$bin" --install >/dev/null
mkdir -p "$TARVELO_HOME/Scens"
scenario() { # name format videocodec videokbps audiocodec audiokbps
  printf '<?xml version="1.0" encoding="UTF-8" ?>\r\n<XML_DIZ_INFO>\r\n\t<MASTER_PAD_VERSION_INFO>\r\n\t\t<Prefix>[file_name].[convert_extension]</Prefix>\r\n\t\t<ConvertTo>%s</ConvertTo>\r\n\t\t<VideoCodec>%s</VideoCodec>\r\n\t\t<VideoBitrate>%s</VideoBitrate>\r\n\t\t<AudioCodec>%s</AudioCodec>\r\n\t\t<AudioBitrate>%s</AudioBitrate>\r\n\t</MASTER_PAD_VERSION_INFO>\r\n</XML_DIZ_INFO>\r\n\r\n' \
    "$2" "$3" "$4" "$5" "$6" > "$TARVELO_HOME/Scens/$1.xml"
}
scenario "Bench P1" "MP4 - MPEG4 Container" "As Default" 2000 "MP4-AAC" 128
scenario "Bench P2" "AVI - Audio-Video Interleave" "DivX Codec" 1500 "MP3 (LAME)" 128
scenario "Bench P2J1" "AVI - Audio-Video Interleave" "DivX Codec" 1500 "MP3 (LAME)" 128
scenario "Bench P4" "MKV - Matroska Multimedia Container" "H.265/HEVC" -1 "Opus" 128
scenario "Bench P5" "WEBM - WebM Web Video" "VP9" -1 "Opus" 128

# One timed run: prints "seconds peak_kib"; fails when the command fails.
timed() {
  local log=$work/time.txt
  /usr/bin/time -v -o "$log" "$@" >/dev/null 2>"$work/stderr.txt" || { cat "$work/stderr.txt" >&2; return 1; }
  awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, t, ":"); s = 0; for (i = 1; i <= n; ++i) s = s * 60 + t[i] }
              /Maximum resident set size/ { kb = $2 }
              END { printf "%.2f %d\n", s, kb }' "$log"
}
# SSIM (All) of a file's pictures against the source's.
ssim() {
  ffmpeg -hide_banner -nostats -i "$1" -i "$src" -lavfi "[0:v][1:v]ssim" -f null - 2>&1 |
    awk '/SSIM/ { for (i = 1; i <= NF; ++i) if ($i ~ /^All:/) { sub("All:", "", $i); print $i } }'
}
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

for case in $cases; do
  out=$work/$case
  rm -rf "$out"; mkdir -p "$out/tarvelo" "$out/ffmpeg"
  jobs=()
  case $case in
    P1) ext=mp4; ff=(-c:v libx264 -b:v 2000k -c:a aac -b:a 128k) ;;
    P2) ext=avi; ff=(-c:v mpeg4 -vtag DIVX -b:v 1500k -c:a libmp3lame -b:a 128k) ;;
    P2J1) ext=avi; ff=(-c:v mpeg4 -vtag DIVX -b:v 1500k -c:a libmp3lame -b:a 128k); jobs=(--jobs 1) ;;
    P4) ext=mkv; ff=(-c:v libx265 -preset fast -x265-params log-level=error -c:a libopus -b:a 128k) ;;
    P5) ext=webm; ff=(-c:v libvpx-vp9 -crf 32 -b:v 0 -deadline good -cpu-used 4 -row-mt 1 -c:a libopus -b:a 128k) ;;
    *) echo "unknown case $case" >&2; exit 1 ;;
  esac
  : > "$out/tarvelo.txt"; : > "$out/ffmpeg.txt"
  echo "$case ($pairs pairs; odd pairs run tarvelo first, even pairs ffmpeg first; load $(cut -d' ' -f1-3 /proc/loadavg)):"
  : > "$out/ratios.txt"
  for i in $(seq 1 "$pairs"); do
    if [ $((i % 2)) -eq 0 ]; then
      f=$(timed ffmpeg -hide_banner -loglevel error -y -i "$src" "${ff[@]}" "$out/ffmpeg/p1_source.$ext")
    fi
    t=$(timed "$bin" convert "${jobs[@]}" --overwrite --scenario "Bench $case" --to "$out/tarvelo" "$src")
    if [ $((i % 2)) -eq 1 ]; then
      f=$(timed ffmpeg -hide_banner -loglevel error -y -i "$src" "${ff[@]}" "$out/ffmpeg/p1_source.$ext")
    fi
    echo "$t" >> "$out/tarvelo.txt"; echo "$f" >> "$out/ffmpeg.txt"
    awk -v t="${t% *}" -v f="${f% *}" 'BEGIN { printf "%.4f\n", t / f }' >> "$out/ratios.txt"
    echo "  pair $i: tarvelo ${t% *} s ${t#* } KiB   ffmpeg ${f% *} s ${f#* } KiB"
  done
  # The figures count only when tarvelo wrote the file with the wanted codecs. The
  # destination template keeps the extension as the format's entry spells it (MP4, AVI).
  written=$(ls "$out"/tarvelo/p1_source.*)
  ffprobe -v error -show_entries stream=codec_name -of csv=p=0 "$written" | tr '\n' ' '
  echo "(tarvelo output codecs)"
  st=$(ssim "$written"); sf=$(ssim "$out/ffmpeg/p1_source.$ext")
  zt=$(stat -c %s "$written"); zf=$(stat -c %s "$out/ffmpeg/p1_source.$ext")
  awk -v t="$st" -v f="$sf" -v zt="$zt" -v zf="$zf" -v c="$case" 'BEGIN {
    printf "  %s SSIM: tarvelo %.4f, ffmpeg %.4f, difference %+.4f; size: tarvelo %d, ffmpeg %d bytes, %+.1f %%\n",
           c, t, f, t - f, zt, zf, 100 * (zt / zf - 1) }'

  ts=$(cut -d' ' -f1 "$out/tarvelo.txt" | median); fs=$(cut -d' ' -f1 "$out/ffmpeg.txt" | median)
  tm=$(cut -d' ' -f2 "$out/tarvelo.txt" | median); fm=$(cut -d' ' -f2 "$out/ffmpeg.txt" | median)
  # The median of the pairs' own ratios: a burst of load on the shared machine then moves
  # one pair, not the comparison of two separate medians.
  pr=$(median < "$out/ratios.txt")
  awk -v ts="$ts" -v fs="$fs" -v tm="$tm" -v fm="$fm" -v pr="$pr" -v c="$case" 'BEGIN {
    printf "  %s median: tarvelo %.2f s, ffmpeg %.2f s, ratio %.2f, median of pair ratios %.2f; peak memory tarvelo %.0f MiB, ffmpeg %.0f MiB\n",
           c, ts, fs, ts / fs, pr, tm / 1024, fm / 1024 }'
  echo "  load after $case: $(cut -d' ' -f1-3 /proc/loadavg)"
done
