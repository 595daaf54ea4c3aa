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
  ffmpeg xvfb xauth ccache pulseaudio dbus-daemon
  appstream desktop-file-utils shared-mime-info zsh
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
# A compiler cache keyed on paths relative to the checkout, so a second checkout of the
# same sources compiles only what changed.
export CCACHE_BASEDIR="$top" CCACHE_NOHASHDIR=1
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
  -DCMAKE_INSTALL_PREFIX="$prefix" -DTARVELO_WERROR=$werror
cmake --build "$build" --parallel "$(nproc)"
cmake --install "$build"
# The settings and home of the user running the script (the first start would make them too).
"$prefix/bin/tarvelo" --install

case "$mode" in
  run)   exec "$prefix/bin/tarvelo" ;;
  test)
    # Every test once, the one-minute fuzz run (label "fuzz") included.
    (cd "$build" && ctest --output-on-failure --parallel "$(nproc)")
    # In CI (or when asked) the tests that start threads or hold media again, each set
    # in a build folder of its own that builds only the tests it runs. One source file per
    # library folder (a unity build) and line tables only keep these builds short.
    if [ "${CI:-}" = true ] || [ "${TARVELO_SANITIZER_STEP:-}" = 1 ]; then
      sanitized_build() { # folder sanitizers tests...
        local dir=$1 sanitizers=$2; shift 2
        # No -Werror here: GCC's bounds warnings misfire on instrumented code.
        cmake -S "$top" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
          -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_UNITY_BUILD=ON \
          -DTARVELO_WERROR=OFF -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DTARVELO_SANITIZE="$sanitizers"
        cmake --build "$dir" --parallel "$(nproc)" --target "$@"
      }
      only() { echo "^($(IFS='|'; echo "$*"))\$"; }

      # The engine, job and items-list tests under ASan+UBSan with leak detection.
      asan_tests=(tst_engine_plan tst_engine_runs tst_engine_formats tst_batchjob tst_scenariotoengine tst_itemslistfile
                  tst_runplan tst_jobjournal tst_splitjoin tst_faultinjection)
      sanitized_build "${TARVELO_ASAN_BUILD_DIR:-$build-asan}" address,undefined "${asan_tests[@]}"
      (cd "${TARVELO_ASAN_BUILD_DIR:-$build-asan}" && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
        UBSAN_OPTIONS=print_stacktrace=1 LSAN_OPTIONS=suppressions="$top/tests/lsan.supp" \
        ctest --output-on-failure --parallel "$(nproc)" -R "$(only "${asan_tests[@]}")")

      # The threads of the engine, the jobs, the player and the devices under TSan.
      tsan_tests=(tst_worker tst_engine_runs tst_batchjob tst_filejoiner tst_splitjoin tst_splitjoinmedia
                  tst_cdburner tst_discimage tst_playengine tst_camera tst_wave)
      sanitized_build "${TARVELO_TSAN_BUILD_DIR:-$build-tsan}" thread "${tsan_tests[@]}"
      (cd "${TARVELO_TSAN_BUILD_DIR:-$build-tsan}" && \
        TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 die_after_fork=0 suppressions=$top/tests/tsan.supp" \
        ctest --output-on-failure --parallel "$(nproc)" -R "$(only "${tsan_tests[@]}")")
    fi ;;
  bench) exec "$top/bench/run_all.sh" "$build" ;;
  *)     echo "usage: $0 run|test|bench" >&2; exit 2 ;;
esac
