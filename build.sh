#!/usr/bin/env bash
# GemraStudio set-up, build, run and test on Debian 12.
#   ./build.sh run [ARGS...]   installs what is missing, builds, starts GemraStudio
#   ./build.sh test            installs what is missing, builds, runs every test
#   ./build.sh clang           builds the whole tree with clang (the "fuzz" preset, build-fuzz/)
#                              and replays every fuzz entry point over its corpus
#   ./build.sh clang-check     passes every source of the g++ build through clang's front end
set -euo pipefail
cd "$(dirname "$0")"

packages=(
  cmake ninja-build g++ ccache lld pkg-config
  qt6-base-dev libqt6opengl6-dev qt6-charts-dev qt6-svg-dev qt6-image-formats-plugins
  libsqlite3-dev libeigen3-dev libsecret-1-dev
  libgtest-dev libgmock-dev libbenchmark-dev libboost-dev
  xvfb xauth libgl1-mesa-dri fonts-dejavu-core adwaita-icon-theme qt6-translations-l10n
)
# what the clang build needs besides (the sanitizer and libFuzzer runtimes)
clang_packages=(clang libclang-rt-dev)

install_missing() {
  local missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

build() {
  install_missing
  cmake --preset default
  cmake --build --preset default
}

case "${1:-}" in
  run)
    shift
    build
    if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
      echo "There is no display. Start GemraStudio in a virtual one with:"
      echo "  xvfb-run -a $(pwd)/build/bin/GemraStudio"
      exit 2
    fi
    exec build/bin/GemraStudio "$@"
    ;;
  test)
    build
    ctest --preset default -j "$(nproc)"
    ;;
  clang)
    packages+=("${clang_packages[@]}")
    install_missing
    cmake --preset fuzz
    cmake --build --preset fuzz
    ctest --preset fuzz -L fuzz -j "$(nproc)"
    ;;
  clang-check)
    packages+=(clang python3)
    install_missing
    cmake --preset default
    python3 cmake/clang_syntax_check.py build
    ;;
  *)
    echo "usage: $0 run [ARGS...] | $0 test | $0 clang | $0 clang-check" >&2
    exit 2
    ;;
esac
