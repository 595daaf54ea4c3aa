#!/usr/bin/env bash
# P4: "tarvelo convert" on 30 short clips (2 s, 320x240) against a shell loop of the
#     ffmpeg program with the same settings, to MP3 and to AVI (hyperfine).
# P6: --jobs 2 against --jobs 1 (side_by_side.sh, run at the end).
# P7: a list of N (default 10000) 0.1 s clips: memory over time and per-item overhead
#     (scale.sh, run last).
# P5: the longest UI-thread stall while the converter window runs a job (jobs_ui_stall,
#     built with -DTARVELO_BENCH=ON).
set -euo pipefail
build=${1:-$(cd "$(dirname "$0")/../.." && pwd)/build}
bin="$build/src/tarvelo"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TARVELO_HOME="$work/home" XDG_CONFIG_HOME="$work/config" TARVELO_NO_POWEROFF=1 QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
mkdir -p "$TARVELO_HOME/Scens" "$work/clips"

scenario() { # name format videocodec videorate audiocodec audiorate
  printf '<?xml version="1.0" encoding="UTF-8" ?>\r\n<XML_DIZ_INFO>\r\n\t<MASTER_PAD_VERSION_INFO>\r\n\t\t<Prefix>[file_name].[convert_extension]</Prefix>\r\n\t\t<ConvertTo>%s</ConvertTo>\r\n\t\t<VideoCodec>%s</VideoCodec>\r\n\t\t<VideoRate>%s</VideoRate>\r\n\t\t<AudioCodec>%s</AudioCodec>\r\n\t\t<AudioRate>%s</AudioRate>\r\n\t</MASTER_PAD_VERSION_INFO>\r\n</XML_DIZ_INFO>\r\n\r\n' \
    "$2" "$3" "$4" "$5" "$6" > "$TARVELO_HOME/Scens/$1.xml"
}
scenario "Bench MP3" "MP3 - MPEG-1 Audio Layer 3" "Empty" "As Default" "MP3 (LAME)" "128 kbps"
scenario "Bench AVI" "AVI - Audio-Video Interleave" "DivX Codec" "700 kbps" "MP3 (LAME)" "128 kbps"

for i in $(seq -w 1 30); do
  ffmpeg -loglevel error -y -f lavfi -i "testsrc=size=320x240:rate=25:duration=2" \
    -f lavfi -i "sine=frequency=440:duration=2" -shortest -c:v mpeg4 -c:a libmp3lame "$work/clips/clip$i.avi"
done
mkdir -p "$work/t-mp3" "$work/f-mp3" "$work/t-avi" "$work/f-avi"

hyperfine --warmup 1 --runs 5 --export-json "$work/p4.json" \
  -n "tarvelo convert MP3" "'$bin' convert --overwrite --scenario 'Bench MP3' --to '$work/t-mp3' '$work'/clips/*.avi" \
  -n "ffmpeg loop MP3" "for f in '$work'/clips/*.avi; do ffmpeg -loglevel error -y -i \"\$f\" -vn -c:a libmp3lame -b:a 128k '$work/f-mp3/'\$(basename \"\$f\" .avi).mp3; done" \
  -n "tarvelo convert AVI" "'$bin' convert --overwrite --scenario 'Bench AVI' --to '$work/t-avi' '$work'/clips/*.avi" \
  -n "ffmpeg loop AVI" "for f in '$work'/clips/*.avi; do ffmpeg -loglevel error -y -i \"\$f\" -c:v mpeg4 -vtag DIVX -b:v 700k -c:a libmp3lame -b:a 128k '$work/f-avi/'\$(basename \"\$f\"); done"

# The figures count only when both sides wrote every file.
for d in t-mp3 f-mp3 t-avi f-avi; do
  n=$(ls "$work/$d" | wc -l)
  [ "$n" -eq 30 ] || { echo "P4: $d holds $n files, expected 30" >&2; exit 1; }
done
ffprobe -v error -show_entries stream=codec_name:format=duration -of csv=p=0 "$work/t-avi/clip01.avi" | tr '\n' ' '
echo "(tarvelo AVI output: codecs and duration)"

python3 - "$work/p4.json" <<'PY'
import json, sys
r = {x["command"]: x["mean"] for x in json.load(open(sys.argv[1]))["results"]}
for kind in ("MP3", "AVI"):
    t, f = r[f"tarvelo convert {kind}"], r[f"ffmpeg loop {kind}"]
    print(f"P4 {kind}: tarvelo {t:.2f} s, ffmpeg loop {f:.2f} s, ratio {t / f:.2f} (goal <= 0.80)")
PY

cmake -S "$(dirname "$0")/../.." -B "$build" -DTARVELO_BENCH=ON > /dev/null
cmake --build "$build" --target jobs_ui_stall > /dev/null
if [ -x "$build/bench/jobs_ui_stall" ]; then
  rm -rf "$work/t-avi"/*
  echo -n "P5: "
  "$build/bench/jobs_ui_stall" "Bench AVI" "$work/t-avi" "$work"/clips/*.avi 2>/dev/null | grep -o 'longest UI stall.*'
  echo "    (goal under 50 ms)"
else
  echo "P5: skipped, configure with -DTARVELO_BENCH=ON to build jobs_ui_stall"
fi

bash "$(dirname "$0")/side_by_side.sh" "$build"
bash "$(dirname "$0")/scale.sh" "$build"
