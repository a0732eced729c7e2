#!/usr/bin/env bash
# The example program of the README on both machines: built by
# modex_add_program(), run headless on the virtual PC with a right click,
# and as HELLO.COM in DOSBox, where it ends after its five seconds. Both
# must end with status 0 and write the same line (in DOSBox to a file
# with --stdout, and printed by the runner without it).
#
#   example_test.sh host HELLO-RUNNER WORK
#   example_test.sh dos  HELLO.COM WORK
set -euo pipefail
mode=${1:?mode}; program=${2:?program}; work=${3:?work folder}
rm -rf "$work"; mkdir -p "$work"
want='Hello from the planar mode.'
case $mode in
host)
  printf '1 snapshot bars\n1.5 press right\n' > "$work/right.mouse"
  status=0
  timeout 60 "$program" --headless --mouse "$work/right.mouse" --out "$work/out" >"$work/stdout" 2>"$work/stderr" ||
    status=$?
  cat "$work/stderr"
  [ $status -eq 0 ] || { echo "FAIL: exit status $status"; exit 1; }
  [ "$(tr -d '\r' < "$work/stdout")" = "$want" ] || { echo "FAIL: standard output:"; cat "$work/stdout"; exit 1; }
  for f in final.png bars.png hello.gif; do
    [ -s "$work/out/$f" ] || { echo "FAIL: no $f"; exit 1; }
  done
  echo "virtual PC: status 0, '$want', pictures in $work/out"
  ;;
dos)
  if ! command -v dosbox >/dev/null; then echo "SKIPPED: dosbox is not installed"; exit 77; fi
  [ -f "$program" ] || { echo "FAIL: $program is missing (cmake --build <build> --target dos)"; exit 1; }
  here=$(cd "$(dirname "$0")/../.." && pwd)
  status=0
  "$here/tools/dosbox/run.sh" --quiet --dir "$work/c" --stdout OUT.TXT --timeout 60 "$program" || status=$?
  [ $status -eq 0 ] || { echo "FAIL: exit status $status in DOSBox"; exit 1; }
  [ "$(tr -d '\r' < "$work/c/OUT.TXT")" = "$want" ] || { echo "FAIL: DOSBox output:"; cat "$work/c/OUT.TXT"; exit 1; }
  # without --stdout, the output printed by run.sh
  status=0
  "$here/tools/dosbox/run.sh" --quiet --timeout 60 "$program" >"$work/printed.txt" || status=$?
  [ $status -eq 0 ] || { echo "FAIL: exit status $status in DOSBox without --stdout"; exit 1; }
  [ "$(tr -d '\r' < "$work/printed.txt")" = "$want" ] ||
    { echo "FAIL: run.sh without --stdout printed:"; cat "$work/printed.txt"; exit 1; }
  echo "DOSBox: status 0, '$want', also printed by run.sh without --stdout"
  ;;
*) echo "example_test.sh: unknown mode $mode" >&2; exit 2 ;;
esac
