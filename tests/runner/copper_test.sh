#!/usr/bin/env bash
# The raster-bar example on the virtual PC, headless with a key at 2 s:
# it must end with status 0, the GIF must be there, no frame may have
# shown a page being drawn (it draws once, then only changes a colour),
# and its last picture must show the bands the beam drew: at least 15
# colours down the left edge, where only the background is.
#
#   copper_test.sh COPPER-RUNNER WORK
set -euo pipefail
program=${1:?program}; work=${2:?work folder}
rm -rf "$work"; mkdir -p "$work"
echo "2 key space" > "$work/key.script"
status=0
timeout 120 "$program" --headless --script "$work/key.script" --out "$work/out" >"$work/stdout" 2>"$work/stderr" ||
  status=$?
cat "$work/stderr"
[ $status -eq 0 ] || { echo "FAIL: exit status $status"; exit 1; }
for f in final.png copper.gif; do [ -s "$work/out/$f" ] || { echo "FAIL: no $f"; exit 1; }; done
if grep -q 'tearing:' "$work/stderr"; then echo "FAIL: frames showed a page being drawn"; exit 1; fi
bands=$(convert "$work/out/final.png" -crop 1x240+0+0 +repage -unique-colors txt:- | grep -c '#' || true)
[ "$bands" -ge 15 ] || { echo "FAIL: $bands colours down the left edge, not the bands"; exit 1; }
echo "virtual PC: status 0; $bands colours down the left edge; pictures in $work/out"
