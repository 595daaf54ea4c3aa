# What the benchmarks that time whole programs share; source it after setting "work".
# median: the median of the numbers on stdin, one a line.
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# timed COMMAND...: prints the command's wall seconds; fails, with its errors, when it fails.
timed() {
  /usr/bin/time -f %e -o "$work/time.txt" "$@" >/dev/null 2>"$work/stderr.txt" || { cat "$work/stderr.txt" >&2; return 1; }
  cat "$work/time.txt"
}
# bench_scenario NAME TAG=VALUE...: writes the scenario NAME into the home's Scens folder,
# the file-name template first, then the elements in the order given (as the program stores them).
bench_scenario() {
  local name=$1 body='\t\t<Prefix>[file_name].[convert_extension]</Prefix>\r\n' pair
  shift
  for pair in "$@"; do body+="\\t\\t<${pair%%=*}>${pair#*=}</${pair%%=*}>\\r\\n"; done
  printf '%b' '<?xml version="1.0" encoding="UTF-8" ?>\r\n<XML_DIZ_INFO>\r\n\t<MASTER_PAD_VERSION_INFO>\r\n'"$body"'\t</MASTER_PAD_VERSION_INFO>\r\n</XML_DIZ_INFO>\r\n\r\n' \
    >"$TARVELO_HOME/Scens/$name.xml"
}
# bench_home BIN NAME: a fresh application home for BIN (removed on exit) holding the
# scenario NAME: MP4 with the default video codec at 2000 kb/s and AAC at 128 kb/s.
bench_home() {
  bench_dir=$(mktemp -d)
  trap 'rm -rf "$bench_dir"' EXIT
  export TARVELO_HOME="$bench_dir/home" XDG_CONFIG_HOME="$bench_dir/config" TARVELO_NO_POWEROFF=1 QT_QPA_PLATFORM=offscreen
  "$1" --install >/dev/null
  mkdir -p "$TARVELO_HOME/Scens"
  bench_scenario "$2" "ConvertTo=MP4 - MPEG4 Container" "VideoCodec=As Default" VideoBitrate=2000 AudioCodec=MP4-AAC AudioBitrate=128
}
# frames FILE: the number of pictures in the file's first video stream.
frames() { ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 "$1"; }
