#!/usr/bin/env bash
# The tree as a part of another CMake project, as the README shows it: a
# parent project with the tree in its folder modex (a link here) and a
# modex_add_program() of its own, configured, built and run headless; its
# `dos` target builds MINE.COM and the test PCs' boot sectors, and none of
# the project's own programs.
#
#   parent_test.sh MODEX-SOURCE WORK
set -euo pipefail
src=${1:?modex source}; work=${2:?work folder}
rm -rf "$work"
mkdir -p "$work/mine"
ln -s "$src" "$work/mine/modex"
cp "$src/examples/hello/hello.cpp" "$work/mine/mine.cpp"
cat > "$work/mine/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.21)
project(mine CXX)
add_subdirectory(modex)
modex_add_program(mine mine.cpp)
CMAKE
fail() { echo "FAIL: $*"; exit 1; }
cmake -S "$work/mine" -B "$work/build" >"$work/configure.log" 2>&1 || { cat "$work/configure.log"; fail "configure"; }
grep -q "MODEX_TESTS:BOOL=OFF" "$work/build/CMakeCache.txt" || fail "the tests are on in a parent project"
cmake --build "$work/build" --target mine -j "${MODEX_JOBS:-2}" >"$work/build.log" 2>&1 ||
  { tail -30 "$work/build.log"; fail "cmake --build --target mine"; }
printf '1 press right\n' >"$work/right.mouse"
status=0
(cd "$work" && timeout 60 build/mine --headless --mouse right.mouse --out out >stdout 2>stderr) || status=$?
[ $status -eq 0 ] || { cat "$work/stderr"; fail "mine ended with status $status"; }
[ -s "$work/out/mine.gif" ] && [ -s "$work/out/final.png" ] || fail "no pictures: $(cat "$work/stderr")"
cmake --build "$work/build" --target dos -j "${MODEX_JOBS:-2}" >"$work/dos.log" 2>&1 ||
  { tail -30 "$work/dos.log"; fail "cmake --build --target dos"; }
dos=$work/build/modex/dos
coms=$(cd "$dos" && find . -name '*.COM' | sort | tr '\n' ' ')
[ "$coms" = "./MINE.COM " ] || fail "the dos target built $coms, not MINE.COM alone"
for boot in QEMUBOOT.BIN BOCHSBOOT.BIN; do [ -s "$dos/$boot" ] || fail "no $boot beside MINE.COM"; done
echo "PASS: a parent project's own program built and run ($(tr -d '\r' <"$work/stdout")); its dos target: $coms+ boot sectors"
