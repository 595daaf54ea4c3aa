#!/usr/bin/env bash
# One entry point for newcomers and CI:
#   scripts/setup.sh run    install missing packages, build, install, start Tarvelo
#   scripts/setup.sh test   install missing packages, build, install, run every test
#   scripts/setup.sh bench  the same set-up, then the benchmarks in bench/
set -euo pipefail
mode=${1:-run}
top=$(cd "$(dirname "$0")/.." && pwd)
build=${TARVELO_BUILD_DIR:-$top/build}
prefix=${PREFIX:-$HOME/.local}

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-multimedia-dev libqt6svg6 qt6-qpa-plugins
  libavformat-dev libavcodec-dev libavfilter-dev libswscale-dev libswresample-dev
  libavdevice-dev libavutil-dev libburn-dev
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  adwaita-icon-theme hicolor-icon-theme fonts-dejavu-core
  ffmpeg xvfb xauth
)
[ "$mode" = bench ] && packages+=(handbrake-cli hyperfine time)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""; [ "$(id -u)" -ne 0 ] && sudo=sudo
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi

werror=OFF; [ "${CI:-}" = true ] && werror=ON
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_INSTALL_PREFIX="$prefix" -DTARVELO_WERROR=$werror
cmake --build "$build" --parallel "$(nproc)"
cmake --install "$build"

case "$mode" in
  run)   exec "$prefix/bin/tarvelo" ;;
  test)  cd "$build" && ctest --output-on-failure --parallel "$(nproc)" ;;
  bench) exec "$top/bench/run_all.sh" "$build" ;;
  *)     echo "usage: $0 run|test|bench" >&2; exit 2 ;;
esac
