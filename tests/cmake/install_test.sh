#!/usr/bin/env bash
# The installed package as a project elsewhere uses it: the build
# installed to a temporary prefix (cmake --install) or the Debian package
# of the same files unpacked there (cpack -G DEB, then dpkg-deb -x: the
# package's files as apt-get would put them under /usr, without
# installing it on this machine), and a project of one's own built
# against it with find_package(modex) and modex_add_program():
#   - game, a program using a C++20 feature (consteval), with the
#     project's settings where its project names no build type (the
#     language standard, -O2, the warnings), and an include path that has
#     the public headers and none of the virtual PC's own;
#   - hello, examples/hello, whose HELLO.COM must equal the tree's byte
#     for byte;
# run on the virtual PC headless, and in DOSBox through the installed
# command modex-dosbox (when DOSBox is installed).
#
#   install_test.sh install|deb MODEX-SOURCE MODEX-BUILD WORK
set -euo pipefail
how=${1:?install or deb}; src=${2:?modex source}; build=${3:?modex build}; work=${4:?work folder}
fail() { echo "FAIL: $*"; exit 1; }
jobs=${MODEX_JOBS:-2}
rm -rf "$work"; mkdir -p "$work"

case $how in
install)
  cmake --install "$build" --prefix "$work/prefix" >"$work/install.log" 2>&1 ||
    { tail -20 "$work/install.log"; fail "cmake --install"; }
  prefix=$work/prefix
  ;;
deb)
  command -v dpkg-deb >/dev/null || { echo "SKIPPED: no dpkg-deb"; exit 77; }
  (cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/package") >"$work/cpack.log" 2>&1 ||
    { tail -20 "$work/cpack.log"; fail "cpack -G DEB"; }
  deb=$(find "$work/package" -maxdepth 1 -name 'modex_*.deb' | head -1)
  [ -n "$deb" ] || fail "cpack made no modex_*.deb: $(ls "$work/package")"
  depends=$(dpkg-deb -f "$deb" Depends)
  for need in cmake g++ libpng-dev libgif-dev zlib1g-dev libelf-dev; do
    grep -q "$need" <<<"$depends" || fail "the package does not depend on $need: $depends"
  done
  dpkg-deb -x "$deb" "$work/root"
  prefix=$work/root/usr
  echo "$(basename "$deb"): Depends: $depends"
  ;;
*) echo "install_test.sh: install or deb, not $how" >&2; exit 2 ;;
esac

for f in include/modex/graphics/modex.h include/modex/platform/pc.h lib/cmake/modex/modex-config.cmake \
         lib/libmodex_runner.a lib/modex/dos/libmodex_dos_graphics.a share/modex/boot/QEMUBOOT.BIN \
         share/modex/dos/dos-toolchain.cmake share/modex/dos/com.ld share/modex/source/web/page.js; do
  [ -e "$prefix/$f" ] || fail "$f is not installed"
done
for pc in dosbox qemu bochs; do
  "$prefix/bin/modex-$pc" --help >"$work/$pc-help.txt" || fail "modex-$pc --help: status $?"
  grep -q 'PROGRAM.COM' "$work/$pc-help.txt" || fail "modex-$pc --help: $(head -3 "$work/$pc-help.txt")"
done

mkdir -p "$work/game"
cp "$src/examples/hello/hello.cpp" "$work/game/hello.cpp"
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
cat >"$work/game/inside.cpp" <<'CPP'
#include "platform/sim/vga.h"
int main() { return 0; }
CPP
cat >"$work/game/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.21)
project(game CXX)
find_package(modex REQUIRED)
modex_add_program(game game.cpp)
modex_add_program(hello hello.cpp)
# a file that includes the virtual PC's own header: not on the path
add_library(inside OBJECT EXCLUDE_FROM_ALL inside.cpp)
target_link_libraries(inside PRIVATE modex::graphics modex::settings)
CMAKE
cmake -S "$work/game" -B "$work/game/build" -DCMAKE_PREFIX_PATH="$prefix" >"$work/configure.log" 2>&1 ||
  { cat "$work/configure.log"; fail "configure the project with find_package(modex)"; }
cmake --build "$work/game/build" -j "$jobs" >"$work/build.log" 2>&1 ||
  { tail -30 "$work/build.log"; fail "build game and hello"; }
flags=$work/game/build/CMakeFiles/game_program.dir/flags.make
for want in -std=gnu++20 -O2 -Wall -Wextra; do
  grep -q -- "$want" "$flags" || fail "game's flags lack $want: $(grep CXX_FLAGS "$flags")"
done
if cmake --build "$work/game/build" --target inside >"$work/inside.log" 2>&1; then
  fail "a program of one's own includes platform/sim/vga.h"
fi
grep -q 'platform/sim/vga.h' "$work/inside.log" || { tail "$work/inside.log"; fail "inside.cpp failed otherwise"; }

status=0
(cd "$work" && timeout 60 game/build/game --headless --out out >stdout 2>stderr) || status=$?
[ $status -eq 0 ] || { cat "$work/stderr"; fail "game ended with status $status on the virtual PC"; }
[ "$(tr -d '\r' <"$work/stdout")" = "game: bars drawn" ] || fail "game wrote $(cat "$work/stdout")"
[ -s "$work/out/final.png" ] || fail "game made no final.png"

cmake --build "$work/game/build" --target dos -j "$jobs" >"$work/dos.log" 2>&1 ||
  { tail -30 "$work/dos.log"; fail "the dos target"; }
dos=$work/game/build/dos
coms=$(cd "$dos" && find . -name '*.COM' | sort | tr '\n' ' ')
[ "$coms" = "./GAME.COM ./HELLO.COM " ] || fail "the dos target built $coms"
[ -s "$dos/QEMUBOOT.BIN" ] && [ -s "$dos/BOCHSBOOT.BIN" ] || fail "no boot sectors beside the programs"
cmp "$dos/HELLO.COM" "$build/dos/HELLO.COM" || fail "HELLO.COM differs from the tree's"

if command -v dosbox >/dev/null; then
  status=0
  "$prefix/bin/modex-dosbox" --quiet --dir "$work/c" --stdout OUT.TXT --timeout 60 "$dos/GAME.COM" || status=$?
  [ $status -eq 0 ] || fail "GAME.COM ended with status $status in DOSBox"
  [ "$(tr -d '\r' <"$work/c/OUT.TXT")" = "game: bars drawn" ] || fail "GAME.COM wrote $(cat "$work/c/OUT.TXT")"
  ran="and in DOSBox"
else
  ran="(DOSBox is not installed: not run there)"
fi
echo "PASS ($how): game built with find_package(modex), run on the virtual PC $ran; HELLO.COM as the tree's"
