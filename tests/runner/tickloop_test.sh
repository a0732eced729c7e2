#!/usr/bin/env bash
# tickloop headless: its loop without calls sees the ticks of its own
# INT 08h handler come, and it ends by itself with its line and status 0.
#
#   tickloop_test.sh TICKLOOP WORK
set -euo pipefail
program=${1:?program}; work=${2:?work folder}
rm -rf "$work"
mkdir -p "$work"
status=0
timeout 60 "$program" --headless --out "$work/out" >"$work/stdout" 2>"$work/stderr" || status=$?
[ $status -eq 0 ] || { echo "FAIL: status $status: $(cat "$work/stderr")" >&2; exit 1; }
[ "$(cat "$work/stdout")" = "$(printf 'ticked 5 times\r')" ] ||
  { echo "FAIL: standard output is $(od -c "$work/stdout")" >&2; exit 1; }
echo "tickloop: status 0, 'ticked 5 times'"
