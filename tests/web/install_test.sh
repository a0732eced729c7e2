#!/usr/bin/env bash
# The page build of a project of one's own against the installed package:
# the host build installed to a temporary prefix (cmake --install), a
# project with find_package(modex) and modex_add_program(game game.cpp),
# game using a C++20 feature (consteval), configured with emcmake without
# a build type and built without the shell's NODE_PATH; its page compiled
# and linked with the optimisation of the tree's page build (-O3), and,
# published and served, running the program in the browser to its end.
#
#   install_test.sh MODEX-SOURCE HOST-BUILD WORK
set -euo pipefail
src=${1:?modex source}; host=${2:?host build}; work=${3:?work folder}
fail() { echo "FAIL: $*"; exit 1; }
[ -f "$host/cmake_install.cmake" ] || fail "no host build in $host (MODEX_NATIVE_BUILD)"
rm -rf "$work"; mkdir -p "$work/game"
cmake --install "$host" --prefix "$work/prefix" >"$work/install.log" 2>&1 ||
  { tail -20 "$work/install.log"; fail "cmake --install $host"; }
cat >"$work/game/game.cpp" <<'CPP'
// A program of one's own with a C++20 feature: a colour computed at
// compile time.
#include "graphics/modex.h"
#include "platform/pc.h"

consteval uint16_t shade(int k) { return static_cast<uint16_t>(32 + 3 * k); }
static const char done[] = "game: bars drawn\r\n";

int main() {
    setmodex();
    for (int16_t k = 0; k < 8; k++)
        xbar(static_cast<int16_t>(40 * k), 0, static_cast<int16_t>(40 * k + 40), 240, 0, shade(7));
    settext();
    writeout(done, sizeof done - 1);
    return 0;
}
CPP
cat >"$work/game/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.21)
project(game CXX)
find_package(modex REQUIRED)
modex_add_program(game game.cpp)
CMAKE
# emscripten's toolchain looks for packages in its own root only: the
# package's folder is named
env -u NODE_PATH emcmake cmake -S "$work/game" -B "$work/build" -Dmodex_DIR="$work/prefix/lib/cmake/modex" \
  >"$work/configure.log" 2>&1 || { cat "$work/configure.log"; fail "configure with emcmake"; }
env -u NODE_PATH cmake --build "$work/build" --target game -j "${MODEX_JOBS:-2}" >"$work/build.log" 2>&1 ||
  { tail -30 "$work/build.log"; fail "build the page"; }
for f in game.html game.js game.wasm; do
  [ -s "$work/build/$f" ] || fail "no $f"
done
grep -q -- '-O3' "$work/build/CMakeFiles/game_program.dir/flags.make" || fail "game is compiled without -O3"
grep -q -- '-O3' "$work/build/CMakeFiles/game.dir/link.txt" || fail "game's page is linked without -O3"
echo "game.wasm: $(stat -c %s "$work/build/game.wasm") bytes"
node "$src/tests/web/own_page.mjs" "$work/build" game 'game: bars drawn'
