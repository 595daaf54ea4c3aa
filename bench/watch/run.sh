#!/usr/bin/env bash
# W1: an idle "tarvelo watch" over a folder of 200 files it has already dealt with (refused
#     as not media): its processor time over 30 s, from /proc/PID/stat (utime + stime). Goal 0 %.
set -euo pipefail
build=${1:-$(cd "$(dirname "$0")/../.." && pwd)/build}
bin="$build/src/tarvelo"
work=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
source "$(dirname "$0")/../common.sh"
bench_home "$bin" "Bench MP4"
mkdir -p "$work/in/sub" "$work/out"
for i in $(seq -w 1 200); do echo "note $i" > "$work/in/sub/note$i.txt"; done

"$bin" watch "$work/in" --recursive --scenario "Bench MP4" --to "$work/out" > "$work/watch.txt" 2>&1 &
pid=$!
# Idle once every file is told (each is refused once, after it has been still two seconds).
for _ in $(seq 1 120); do
  [ "$(grep -c 'refused' "$work/watch.txt" || true)" -ge 200 ] && break
  sleep 0.5
done
ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
hz=$(getconf CLK_TCK)
before=$(ticks)
sleep 30
after=$(ticks)
kill -TERM "$pid"
wait "$pid" || true
pid=
python3 -c "import sys; t = ($after - $before) / $hz; print(f'W1 idle watcher: {t:.2f} s of processor in 30 s, {100 * t / 30:.2f} % (goal 0 %)')"
