#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when missing,
# and configures a build directory. Sourced by demo.sh and test.sh.
set -euo pipefail

# Packages: compiler and build, test and benchmark libraries, the image, GIF
# and window libraries, libelf (the trace names functions from the program's
# own symbol table), the VGA BIOS image whose font the virtual PC's BIOS
# uses (seabios) and the console fonts the font parser is tested with,
# the style checks' clang-format and shellcheck, and dpkg-dev, with which
# the Debian package is made (cpack -G DEB); DOSBox and an X server for the DOS and window tests, QEMU's PC
# (qemu-system-x86 brings SeaBIOS and SeaVGABIOS) and Bochs's (with its X
# display, its BIOS and its VGA BIOS) for the DOS tests on more PCs.
# shellcheck disable=SC2034  # the lists are read by the scripts that source this
MODEX_BUILD_PACKAGES=(g++ cmake make libgtest-dev libgmock-dev libbenchmark-dev libpng-dev zlib1g-dev libgif-dev libsdl2-dev
  libelf-dev seabios console-setup-linux clang-format-14 shellcheck dpkg-dev)
# shellcheck disable=SC2034
MODEX_DOS_PACKAGES=(dosbox xvfb xdotool imagemagick binutils qemu-system-x86 bochs bochs-x bochsbios vgabios)
# The page build and its browser tests: emscripten, Chromium to run the
# pages headless, node (and npm, which installs puppeteer-core for the tests).
MODEX_WEB_PACKAGES=(emscripten chromium nodejs)

modex_install() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "setup: installing ${missing[*]}" >&2
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -qq
  "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# modex_configure DIR BUILD_TYPE [CMAKE OPTIONS...]: configures DIR the
# first time, and again whenever options are given (cmake keeps the rest).
modex_configure() {
  local dir=$1 type=$2
  shift 2
  if [ ! -f "$dir/CMakeCache.txt" ] || [ $# -gt 0 ]; then
    cmake -S "$MODEX_ROOT" -B "$dir" -DCMAKE_BUILD_TYPE="$type" "$@" >/dev/null
  fi
}

# modex_install_web: the page build's packages; npm comes with some nodes
# (NodeSource's) and is Debian's package npm beside Debian's own.
modex_install_web() {
  modex_install "${MODEX_WEB_PACKAGES[@]}"
  command -v npm >/dev/null || modex_install npm
}

# Debian's emscripten runs its JavaScript tools with the system's node and
# needs Debian's node modules, where a node of another origin does not look.
modex_web_env() {
  export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
}

# modex_configure_web DIR [CMAKE OPTIONS...]: the page build (emcmake), as
# modex_configure does the others.
modex_configure_web() {
  local dir=$1
  shift
  modex_web_env
  if [ ! -f "$dir/CMakeCache.txt" ] || [ $# -gt 0 ]; then
    emcmake cmake -S "$MODEX_ROOT" -B "$dir" "$@" >/dev/null
  fi
}

MODEX_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# parallel build jobs: $MODEX_JOBS if set, else one per processor
MODEX_JOBS=${MODEX_JOBS:-$(nproc 2>/dev/null || echo 2)}
