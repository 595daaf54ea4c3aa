#!/usr/bin/env bash
# Remux speed: a 60 s 1280x720 H.264 file with two AAC sound tracks (eng, deu), SubRip
# subtitles and three chapters, converted to MKV with the same video and audio codecs by
# `tarvelo convert`, against `ffmpeg -map 0 -c copy` into MKV. Runs alternate (PAIRS pairs,
# default 5) so that a load that comes and goes falls on both alike; medians and their ratio
# (goal <= 1.00), with the machine's load beside them.
# Then a lossless split: a 60 s 1280x720 H.264 file with AAC sound and a keyframe every
# 4 s, cut by `tarvelo split --parts 6` with the same codecs into MP4 (each piece cut on its
# asked picture), against six `ffmpeg -ss S -t T -i SRC -c copy` runs (cut on keyframes);
# medians and ratio (goal <= 1.00), and the share of pictures copied rather than encoded
# again (goal >= 85 %), with the pieces' pictures counted against the source's.
# Then two more rows of the lossless paths:
# - a 60 s 640x360 item converted to MP4 (H.264, AAC) in segments, killed (kill -9) once
#   four of its six segments are in the job's journal, and resumed: the resume's time over
#   a whole run's (goal <= 0.5);
# - `tarvelo join` of three matching 20 s MP4 files with a scenario that keeps the codecs,
#   against `ffmpeg -f concat -c copy`.
# Usage: bench/lossless/run.sh [build folder]
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$top/build}
pairs=${PAIRS:-5}
work=$top/bench/out/lossless
mkdir -p "$work"
. "$top/bench/common.sh"
for tool in ffmpeg ffprobe /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "missing $tool (scripts/setup.sh bench installs it)" >&2; exit 1; }
done
cmake --build "$build" --target tarvelo >/dev/null
tarvelo=$build/src/tarvelo

src=$work/source.mkv
if [ ! -s "$src" ]; then
  printf '1\n00:00:01,000 --> 00:00:04,000\nFirst line\n\n2\n00:00:30,000 --> 00:00:33,000\nSecond line\n\n' >"$work/subs.srt"
  printf ';FFMETADATA1\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=20000\ntitle=One\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=20000\nEND=40000\ntitle=Two\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=40000\nEND=60000\ntitle=Three\n' >"$work/chapters.txt"
  ffmpeg -hide_banner -loglevel error -y -f lavfi -i testsrc2=size=1280x720:rate=30 -f lavfi -i sine=frequency=440:sample_rate=48000 \
    -f lavfi -i sine=frequency=660:sample_rate=48000 -i "$work/subs.srt" -i "$work/chapters.txt" \
    -map 0:v -map 1:a -map 2:a -map 3:s -map_chapters 4 -t 60 -c:v libx264 -preset veryfast -pix_fmt yuv420p \
    -c:a aac -b:a 160k -ac 2 -c:s srt -metadata:s:a:0 language=eng -metadata:s:a:1 language=deu -metadata:s:s:0 language=eng "$src"
fi

# A home with the scenario "Remux", which keeps the codecs and writes MKV.
bench_home "$tarvelo" Plain
bench_scenario Remux "ConvertTo=MKV - Matroska Multimedia Container" "VideoCodec=Same Video Codec" "AudioCodec=Same Audio Codec"

mine=() theirs=()
echo "load before: $(uptime)"
for i in $(seq "$pairs"); do
  mine+=("$(timed "$tarvelo" convert --scenario Remux --overwrite --to "$work/tarvelo" "$src")")
  theirs+=("$(timed ffmpeg -hide_banner -loglevel error -y -i "$src" -map 0 -c copy "$work/ffmpeg.mkv")")
done
echo "load after:  $(uptime)"
t=$(printf '%s\n' "${mine[@]}" | median)
f=$(printf '%s\n' "${theirs[@]}" | median)
echo "tarvelo convert (MKV, same codecs): ${mine[*]} s, median $t s"
echo "ffmpeg -map 0 -c copy:              ${theirs[*]} s, median $f s"
awk -v a="$t" -v b="$f" 'BEGIN { printf "ratio %.2f (goal <= 1.00)\n", a / b }'
echo "streams out: $(ffprobe -v error -show_entries stream=codec_name -of csv=p=0 "$work/tarvelo/source.mkv" | tr '\n' ' ')"

split_src=$work/split-source.mp4
if [ ! -s "$split_src" ]; then
  ffmpeg -hide_banner -loglevel error -y -f lavfi -i testsrc2=size=1280x720:rate=30 -f lavfi -i sine=frequency=440:sample_rate=48000 \
    -t 60 -c:v libx264 -preset veryfast -pix_fmt yuv420p -x264-params keyint=120:min-keyint=120:scenecut=0 \
    -c:a aac -b:a 160k -ac 2 "$split_src"
fi
bench_scenario Cut "ConvertTo=MP4 - MPEG4 Container" "VideoCodec=Same Video Codec" "AudioCodec=Same Audio Codec"
# Six copies cut at the same times as the parts, timed as one command.
ffmpeg_split='for k in 0 1 2 3 4 5; do
  ffmpeg -hide_banner -loglevel error -y -ss $((k * 10)) -t 10 -i "$0" -c copy "$1/ffmpeg-piece$k.mp4" || exit 1
done'
mine=() theirs=()
echo "load before: $(uptime)"
for i in $(seq "$pairs"); do
  mine+=("$(timed "$tarvelo" split --scenario Cut --parts 6 --overwrite --to "$work/pieces" "$split_src")")
  theirs+=("$(timed bash -c "$ffmpeg_split" "$split_src" "$work")")
done
echo "load after:  $(uptime)"
t=$(printf '%s\n' "${mine[@]}" | median)
f=$(printf '%s\n' "${theirs[@]}" | median)
echo "tarvelo split --parts 6 (MP4, same codecs): ${mine[*]} s, median $t s"
echo "six ffmpeg -ss S -t T -c copy:             ${theirs[*]} s, median $f s"
awk -v a="$t" -v b="$f" 'BEGIN { printf "ratio %.2f (goal <= 1.00)\n", a / b }'
# The engine tells each piece's copied and encoded pictures in the log.
"$tarvelo" split --verbose --scenario Cut --parts 6 --overwrite --to "$work/pieces" "$split_src" 2>&1 |
  sed -n 's/^Cut on the asked pictures: \([0-9]*\) pictures copied, \([0-9]*\) encoded again$/\1 \2/p' >"$work/cut.txt"
awk '{ c += $1; e += $2 } END { printf "pictures copied: %d of %d, %.1f %% (goal >= 85 %%)\n", c, c + e, 100 * c / (c + e) }' "$work/cut.txt"
total=0
for k in 1 2 3 4 5 6; do total=$((total + $(frames "$work/pieces/$k.MP4"))); done
echo "pictures in the pieces: $total, in the source: $(frames "$split_src")"

# Resume after a kill at two thirds, against a whole run.
long=$work/long.mkv
[ -s "$long" ] || ffmpeg -hide_banner -loglevel error -y -f lavfi -i testsrc2=size=640x360:rate=25 -f lavfi -i sine=frequency=440 \
  -t 60 -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac "$long"
bench_scenario H264 "ConvertTo=MP4 - MPEG4 Container" VideoCodec=H.264/AVC AudioCodec=MP4-AAC
full=() resumed=()
echo "load before: $(uptime)"
for i in $(seq "$pairs"); do
  full+=("$(timed "$tarvelo" convert --scenario H264 --overwrite --to "$work/whole" "$long")")
  rm -rf "$work/killed"
  "$tarvelo" convert --scenario H264 --overwrite --to "$work/killed" "$long" >/dev/null 2>&1 &
  pid=$!
  until [ "$(cat "$TARVELO_HOME"/jobs/*.progress 2>/dev/null | grep -c '"segment"')" -ge 4 ]; do
    kill -0 "$pid" 2>/dev/null || { echo "the run ended before it was killed" >&2; exit 1; }
    sleep 0.02
  done
  kill -9 "$pid"; wait "$pid" 2>/dev/null || true
  resumed+=("$(timed "$tarvelo" convert --resume)")
done
echo "load after:  $(uptime)"
t=$(printf '%s\n' "${resumed[@]}" | median)
f=$(printf '%s\n' "${full[@]}" | median)
echo "resume after a kill at two thirds: ${resumed[*]} s, median $t s"
echo "full run:                          ${full[*]} s, median $f s"
awk -v a="$t" -v b="$f" 'BEGIN { printf "resume / full %.2f (goal <= 0.50)\n", a / b }'
echo "resumed file: $(ffprobe -v error -show_entries format=duration:stream=codec_name -of csv=p=0 "$work/killed/long.mp4" | tr '\n' ' ')"

# A join of three matching files by their packets, against ffmpeg's concat.
bench_scenario SameMP4 "ConvertTo=MP4 - MPEG4 Container" "VideoCodec=Same Video Codec" "AudioCodec=Same Audio Codec"
: >"$work/concat.txt"
for n in 1 2 3; do
  part=$work/part$n.mp4
  [ -s "$part" ] || ffmpeg -hide_banner -loglevel error -y -f lavfi -i testsrc2=size=1280x720:rate=30 -f lavfi -i sine=frequency=440:sample_rate=48000 \
    -t 20 -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac -b:a 160k "$part"
  echo "file '$part'" >>"$work/concat.txt"
done
mine=() theirs=()
echo "load before: $(uptime)"
for i in $(seq "$pairs"); do
  mine+=("$(timed "$tarvelo" join --scenario SameMP4 --overwrite --name joined.mp4 --to "$work/joined" "$work/part1.mp4" "$work/part2.mp4" "$work/part3.mp4")")
  theirs+=("$(timed ffmpeg -hide_banner -loglevel error -y -f concat -safe 0 -i "$work/concat.txt" -c copy "$work/concat.mp4")")
done
echo "load after:  $(uptime)"
t=$(printf '%s\n' "${mine[@]}" | median)
f=$(printf '%s\n' "${theirs[@]}" | median)
echo "tarvelo join (same codecs):        ${mine[*]} s, median $t s"
echo "ffmpeg -f concat -c copy:          ${theirs[*]} s, median $f s"
awk -v a="$t" -v b="$f" 'BEGIN { printf "ratio %.2f\n", a / b }'
echo "joined: $(ffprobe -v error -show_entries format=duration -of csv=p=0 "$work/joined/joined.mp4") s, concat: $(ffprobe -v error -show_entries format=duration -of csv=p=0 "$work/concat.mp4") s"
