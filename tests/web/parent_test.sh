#!/usr/bin/env bash
# The page build of the tree as a part of another CMake project, as the
# README shows it: a parent project with the tree in its folder modex (a
# link here) and a modex_add_program() of its own, configured with
# emcmake and built; its page, published and served, runs the program in
# the browser to its end, with its output and exit status 0 shown.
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
emcmake cmake -S "$work/mine" -B "$work/build" >"$work/configure.log" 2>&1 || { cat "$work/configure.log"; fail "configure"; }
grep -q "MODEX_TESTS:BOOL=OFF" "$work/build/CMakeCache.txt" || fail "the tests are on in a parent project"
cmake --build "$work/build" --target mine -j "${MODEX_JOBS:-2}" >"$work/build.log" 2>&1 ||
  { tail -30 "$work/build.log"; fail "cmake --build --target mine"; }
for f in mine.html mine.js mine.wasm; do
  [ -s "$work/build/$f" ] || fail "no $f in the parent's build folder"
done
node "$src/tests/web/own_page.mjs" "$work/build" mine 'Hello from the planar mode.'
