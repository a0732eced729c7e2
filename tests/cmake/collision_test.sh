#!/usr/bin/env bash
# A program of one's own named like one of the project's own DOS programs
# (retrace, like RETRACE.COM of the DOS suites; demo, like DEMO.COM) is
# refused when the project is configured, with a message naming the
# collision; a name of its own (mine) is taken.
#
#   collision_test.sh MODEX-SOURCE WORK
set -euo pipefail
src=${1:?modex source}; work=${2:?work folder}
fail() { echo "FAIL: $*"; exit 1; }
configure() {  # NAME: a parent project with modex_add_program(NAME), configured; its log in $log
  local name=$1
  rm -rf "$work/$name"
  mkdir -p "$work/$name/mine"
  ln -s "$src" "$work/$name/mine/modex"
  cp "$src/examples/hello/hello.cpp" "$work/$name/mine/mine.cpp"
  cat > "$work/$name/mine/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.21)
project(mine CXX)
add_subdirectory(modex)
modex_add_program($name mine.cpp)
CMAKE
  log=$work/$name/configure.log
  cmake -S "$work/$name/mine" -B "$work/$name/build" -DMODEX_WINDOW=OFF >"$log" 2>&1
}
for name in retrace demo; do
  upper=$(tr a-z A-Z <<<"$name")
  if configure "$name"; then
    fail "modex_add_program($name) was taken; $upper.COM is one of the project's own"
  fi
  tr -s ' \n' ' ' <"$log" | grep -q "modex_add_program($name): $upper.COM is the name of one of modex's own DOS" ||
    { cat "$log"; fail "no message naming $upper.COM"; }
done
configure mine || { cat "$log"; fail "modex_add_program(mine) was refused"; }
grep -q 'add_user_dos_program(MINE ' "$work/mine/build/modex/dos-user-programs.cmake" ||
  fail "MINE.COM is not in the DOS build's list"
echo "PASS: retrace and demo refused at configure time, mine taken"
