#!/usr/bin/env bash
# Even loudness against a plain conversion of the same sound: a 10-minute 48 kHz stereo
# FLAC (quiet tone, then loud pink noise) converted to MP3 by "tarvelo convert", once with
# the scenario as it is and once with LoudnessLUFS -16, which adds the measuring pass, the
# gain and, where the peaks need it, the limiter. Prints the median of RUNS runs each and
# the ratio (goal: at most 1.30).
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$top/build}
bin=${TARVELO_BIN:-$build/src/tarvelo}
runs=${RUNS:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$top/bench/common.sh"
export TARVELO_HOME=$work/home XDG_CONFIG_HOME=$work/config TARVELO_NO_POWEROFF=1
mkdir -p "$TARVELO_HOME"
"$bin" --install >/dev/null
mkdir -p "$TARVELO_HOME/Scens"
bench_scenario Plain "ConvertTo=MP3 - MPEG-1 Audio Layer 3" VideoCodec=Empty "AudioCodec=MP3 (LAME)" AudioBitrate=192
bench_scenario Even "ConvertTo=MP3 - MPEG-1 Audio Layer 3" VideoCodec=Empty "AudioCodec=MP3 (LAME)" AudioBitrate=192 LoudnessLUFS=-16
ffmpeg -hide_banner -loglevel error -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=300,volume=0.05" \
  -f lavfi -i "anoisesrc=color=pink:amplitude=0.5:sample_rate=48000:duration=300" \
  -filter_complex "[0][1]concat=n=2:v=0:a=1" -ac 2 -c:a flac "$work/sound.flac"

plain=() even=()
for _ in $(seq "$runs"); do
  plain+=("$(timed "$bin" convert --overwrite --scenario Plain --to "$work/plain" "$work/sound.flac")")
  even+=("$(timed "$bin" convert --overwrite --scenario Even --to "$work/even" "$work/sound.flac")")
done
p=$(printf '%s\n' "${plain[@]}" | median)
e=$(printf '%s\n' "${even[@]}" | median)
loud=$(ffmpeg -hide_banner -nostats -i "$work/even/sound.mp3" -af ebur128=peak=true:framelog=verbose -f null - 2>&1 |
  awk '/I:/ { i = $2 } /Peak:/ { p = $2 } END { printf "%s LUFS, true peak %s dBTP", i, p }')
echo "loudness -16 LUFS, 10 min 48 kHz stereo FLAC -> MP3 192 kb/s ($runs runs each)"
echo "  median s: plain $p  even loudness $e  (output: $loud)"
awk -v a="$e" -v b="$p" 'BEGIN { printf "  even/plain %.2f (goal <= 1.30)\n", a / b }'
