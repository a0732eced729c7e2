#!/usr/bin/env bash
# The names a program of one's own may take: demo, like DEMO.COM beside
# the programs, is refused when the project is configured, with a message
# naming the collision; the names of the project's test programs (retrace,
# like RETRACE.COM of the DOS suites; services, like SERVICES.COM and the
# host suite services), which build in a folder of their own, are taken,
# and services builds for both machines.
#
#   collision_test.sh MODEX-SOURCE WORK
set -euo pipefail
src=${1:?modex source}; work=${2:?work folder}
fail() { echo "FAIL: $*"; exit 1; }
configure() {  # NAME: a parent project with modex_add_program(NAME), configured; its log in $log
  local name=$1
  rm -rf "${work:?}/$name"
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
  cmake -S "$work/$name/mine" -B "$work/$name/build" >"$log" 2>&1
}
if configure demo; then
  fail "modex_add_program(demo) was taken; DEMO.COM is the project's own"
fi
tr -s ' \n' ' ' <"$log" | grep -q "modex_add_program(demo): DEMO.COM is the name of one of modex's own DOS" ||
  { cat "$log"; fail "no message naming DEMO.COM"; }
for name in retrace services; do
  upper=$(tr a-z A-Z <<<"$name")
  configure $name || { cat "$log"; fail "modex_add_program($name) was refused"; }
  grep -q "add_user_dos_program($upper " "$work/$name/build/modex/dos-user-programs.cmake" ||
    fail "$upper.COM is not in the DOS build's list"
done
cmake --build "$work/services/build" --target services dos -j "${MODEX_JOBS:-2}" >"$work/services/build.log" 2>&1 ||
  { tail -30 "$work/services/build.log"; fail "modex_add_program(services) does not build"; }
[ -x "$work/services/build/services" ] || fail "no runner services"
[ -s "$work/services/build/modex/dos/SERVICES.COM" ] || fail "no SERVICES.COM"
echo "PASS: demo refused at configure time; retrace taken, services taken and built for both machines"
