#!/usr/bin/env bash
# The tree configured without the runner's window (-DMODEX_WINDOW=OFF):
# the runner and one program build; the program runs headless and refuses
# --window with a message saying why.
#
#   no_window_test.sh MODEX-SOURCE WORK
set -euo pipefail
src=${1:?modex source}; work=${2:?work folder}
fail() { echo "FAIL: $*"; exit 1; }
rm -rf "$work"
mkdir -p "$work"
cmake -S "$src" -B "$work/build" -DMODEX_WINDOW=OFF -DMODEX_TESTS=OFF >"$work/configure.log" 2>&1 ||
  { cat "$work/configure.log"; fail "configure"; }
grep -q "MODEX_WINDOW:BOOL=OFF" "$work/build/CMakeCache.txt" || fail "MODEX_WINDOW is not OFF"
cmake --build "$work/build" --target hello -j "${MODEX_JOBS:-2}" >"$work/build.log" 2>&1 ||
  { tail -30 "$work/build.log"; fail "cmake --build --target hello"; }
hello=$(find "$work/build" -type f -name hello -perm -u+x | head -1)
[ -n "$hello" ] || fail "no hello built"
status=0
(cd "$work" && timeout 60 "$hello" --headless --out out >stdout 2>stderr) || status=$?
[ $status -eq 0 ] || { cat "$work/stderr"; fail "hello --headless ended with status $status"; }
[ -s "$work/out/hello.gif" ] || fail "no GIF: $(cat "$work/stderr")"
status=0
(cd "$work" && timeout 60 "$hello" --window >stdout 2>stderr) || status=$?
[ $status -eq 125 ] || { cat "$work/stderr"; fail "hello --window ended with status $status, not 125"; }
grep -q "built without one (MODEX_WINDOW=OFF)" "$work/stderr" || fail "no message saying why: $(cat "$work/stderr")"
echo "PASS: built without the window, runs headless, refuses --window"
