#!/usr/bin/env bash
# P6: "tarvelo convert --jobs 2" against "--jobs 1" on the same build, in one run: 30 clips
#     of 2 s (320x240) to MP3 and to AVI (DivX), and 10 clips of 10 s at 1280x720 to MPEG-2
#     with the shipped MPEG scenario; with the ffmpeg program's shell loop beside the MP3 and
#     AVI figures. Medians of RUNS runs (default 3), each kind's commands taking turns.
set -euo pipefail
build=${1:-$(cd "$(dirname "$0")/../.." && pwd)/build}
runs=${RUNS:-3}
bin="$build/src/tarvelo"
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$here/../common.sh"
export TARVELO_HOME="$work/home" XDG_CONFIG_HOME="$work/config" TARVELO_NO_POWEROFF=1 QT_QPA_PLATFORM=offscreen
"$bin" --install >/dev/null
mkdir -p "$work/clips" "$work/hd"

scenario() { # name format videocodec videorate audiocodec audiorate
  printf '<?xml version="1.0" encoding="UTF-8" ?>\r\n<XML_DIZ_INFO>\r\n\t<MASTER_PAD_VERSION_INFO>\r\n\t\t<Prefix>[file_name].[convert_extension]</Prefix>\r\n\t\t<ConvertTo>%s</ConvertTo>\r\n\t\t<VideoCodec>%s</VideoCodec>\r\n\t\t<VideoRate>%s</VideoRate>\r\n\t\t<AudioCodec>%s</AudioCodec>\r\n\t\t<AudioRate>%s</AudioRate>\r\n\t</MASTER_PAD_VERSION_INFO>\r\n</XML_DIZ_INFO>\r\n\r\n' \
    "$2" "$3" "$4" "$5" "$6" > "$TARVELO_HOME/Scens/$1.xml"
}
scenario "Bench MP3" "MP3 - MPEG-1 Audio Layer 3" "Empty" "As Default" "MP3 (LAME)" "128 kbps"
scenario "Bench AVI" "AVI - Audio-Video Interleave" "DivX Codec" "700 kbps" "MP3 (LAME)" "128 kbps"
mpeg2="Video MPEG - Moving Picture Experts Group"

for i in $(seq -w 1 30); do
  ffmpeg -loglevel error -y -f lavfi -i "testsrc=size=320x240:rate=25:duration=2" \
    -f lavfi -i "sine=frequency=440:duration=2" -shortest -c:v mpeg4 -c:a libmp3lame "$work/clips/clip$i.avi"
done
for i in $(seq -w 1 10); do
  ffmpeg -loglevel error -y -f lavfi -i "testsrc2=size=1280x720:rate=25:duration=10" \
    -f lavfi -i "sine=frequency=440:duration=10" -shortest -c:v libx264 -preset ultrafast -pix_fmt yuv420p \
    -c:a aac "$work/hd/hd$i.mp4"
done

# convert KIND JOBS SCENARIO CLIPS...: one timed run into a fresh folder, then its files checked.
convert() {
  local kind=$1 jobs=$2 scen=$3
  shift 3
  rm -rf "$work/out-$kind-$jobs" && mkdir -p "$work/out-$kind-$jobs"
  timed "$bin" convert --jobs "$jobs" --scenario "$scen" --to "$work/out-$kind-$jobs" "$@"
}
ffmpeg_loop() { # KIND: the same conversions, one ffmpeg process a file
  local kind=$1 f
  rm -rf "$work/ff-$kind" && mkdir -p "$work/ff-$kind"
  for f in "$work"/clips/*.avi; do
    if [ "$kind" = MP3 ]; then
      ffmpeg -loglevel error -y -i "$f" -vn -c:a libmp3lame -b:a 128k "$work/ff-$kind/$(basename "$f" .avi).mp3"
    else
      ffmpeg -loglevel error -y -i "$f" -c:v mpeg4 -vtag DIVX -b:v 700k -c:a libmp3lame -b:a 128k "$work/ff-$kind/$(basename "$f")"
    fi
  done
}
export -f ffmpeg_loop
export work

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
declare -A seconds
for r in $(seq 1 "$runs"); do
  for kind in MP3 AVI; do
    seconds[$kind-1]+="$(convert "$kind" 1 "Bench $kind" "$work"/clips/*.avi) "
    seconds[$kind-2]+="$(convert "$kind" 2 "Bench $kind" "$work"/clips/*.avi) "
    seconds[$kind-ff]+="$(timed bash -c "ffmpeg_loop $kind") "
  done
  seconds[MPEG2-1]+="$(convert MPEG2 1 "$mpeg2" "$work"/hd/*.mp4) "
  seconds[MPEG2-2]+="$(convert MPEG2 2 "$mpeg2" "$work"/hd/*.mp4) "
done

# The figures count only when every run wrote every file, and both sides wrote the same ones.
for kind in MP3 AVI MPEG2; do
  want=$([ "$kind" = MPEG2 ] && echo 10 || echo 30)
  for jobs in 1 2; do
    n=$(ls "$work/out-$kind-$jobs" | wc -l)
    [ "$n" -eq "$want" ] || { echo "P6: $kind --jobs $jobs wrote $n files, expected $want" >&2; exit 1; }
  done
  diff <(cd "$work/out-$kind-1" && ls) <(cd "$work/out-$kind-2" && ls) >/dev/null ||
    { echo "P6: $kind: --jobs 1 and --jobs 2 wrote different files" >&2; exit 1; }
done
echo -n "(MPEG-2 output: "
ffprobe -v error -show_entries stream=codec_name,width,height:format=duration -of csv=p=0 "$work/out-MPEG2-2/hd01.mpeg" | tr '\n' ' '
echo ")"

m() { tr ' ' '\n' <<<"${seconds[$1]}" | grep . | median; }
echo "P6: load average $load_before before, $(cut -d' ' -f1-3 /proc/loadavg) after; $(nproc) cores; medians of $runs runs"
for kind in MP3 AVI MPEG2; do
  one=$(m "$kind-1") two=$(m "$kind-2")
  line=$(awk -v k="$kind" -v a="$one" -v b="$two" \
    'BEGIN { printf "P6 %s: --jobs 1 %.2f s, --jobs 2 %.2f s, ratio %.2f (goal <= 0.65)", k, a, b, b / a }')
  if [ "$kind" != MPEG2 ]; then
    ff=$(m "$kind-ff")
    line+=$(awk -v a="$one" -v b="$two" -v f="$ff" \
      'BEGIN { printf "; ffmpeg loop %.2f s, against it --jobs 1 %.2f, --jobs 2 %.2f", f, a / f, b / f }')
  fi
  echo "$line"
done
