# What the benchmarks that time whole programs share; source it after setting "work".
# median: the median of the numbers on stdin, one a line.
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# timed COMMAND...: prints the command's wall seconds; fails, with its errors, when it fails.
timed() {
  /usr/bin/time -f %e -o "$work/time.txt" "$@" >/dev/null 2>"$work/stderr.txt" || { cat "$work/stderr.txt" >&2; return 1; }
  cat "$work/time.txt"
}
# bench_home BIN NAME: a fresh application home for BIN (removed on exit) holding the
# scenario NAME: MP4 with the default video codec at 2000 kb/s and AAC at 128 kb/s.
bench_home() {
  bench_dir=$(mktemp -d)
  trap 'rm -rf "$bench_dir"' EXIT
  export TARVELO_HOME="$bench_dir/home" XDG_CONFIG_HOME="$bench_dir/config" TARVELO_NO_POWEROFF=1 QT_QPA_PLATFORM=offscreen
  "$1" --install >/dev/null
  mkdir -p "$TARVELO_HOME/Scens"
  printf '<?xml version="1.0" encoding="UTF-8" ?>\r\n<XML_DIZ_INFO>\r\n\t<MASTER_PAD_VERSION_INFO>\r\n\t\t<Prefix>[file_name].[convert_extension]</Prefix>\r\n\t\t<ConvertTo>MP4 - MPEG4 Container</ConvertTo>\r\n\t\t<VideoCodec>As Default</VideoCodec>\r\n\t\t<VideoBitrate>2000</VideoBitrate>\r\n\t\t<AudioCodec>MP4-AAC</AudioCodec>\r\n\t\t<AudioBitrate>128</AudioBitrate>\r\n\t</MASTER_PAD_VERSION_INFO>\r\n</XML_DIZ_INFO>\r\n\r\n' \
    > "$TARVELO_HOME/Scens/$2.xml"
}
# frames FILE: the number of pictures in the file's first video stream.
frames() { ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 "$1"; }
