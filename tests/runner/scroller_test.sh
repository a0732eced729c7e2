#!/usr/bin/env bash
# The scroller example on both machines. On the virtual PC, headless with
# a left click at 5 s: it must end with status 0 before its half minute,
# the landscape must have moved between the snapshots at 2 s and 3 s while
# the split-screen status line stayed where it is, the GIF must be there,
# and no frame may have shown a page being drawn (it draws the page it
# does not show and flips at the retrace). In DOSBox under Xvfb: once the window shows the status line's
# colours in the split rows (within 30 s), a click, which must end it with
# status 0.
#
#   scroller_test.sh host SCROLLER-RUNNER WORK
#   scroller_test.sh dos  SCROLLER.COM WORK
set -euo pipefail
mode=${1:?mode}; program=${2:?program}; work=${3:?work folder}
[ "$mode" = dos-await ] || { rm -rf "$work"; mkdir -p "$work"; }

# Colours of a 320x240 picture's rows y1..y2 (inclusive), one per line.
colours() { convert "$1" -crop "320x$(($3 - $2 + 1))+0+$2" +repage -unique-colors txt:- | grep -c '#' || true; }
# Pixels that differ between two pictures in rows y1..y2.
differ() {
  local h=$(($4 - $3 + 1))
  convert "$1" -crop "320x$h+0+$3" +repage "PNG24:$work/a.png"
  convert "$2" -crop "320x$h+0+$3" +repage "PNG24:$work/b.png"
  compare -metric AE "$work/a.png" "$work/b.png" null: 2>&1 || true
}

case $mode in
host)
  printf '2 snapshot two\n3 snapshot three\n5 press left\n5.1 release left\n' > "$work/click.mouse"
  status=0
  timeout 120 "$program" --headless --mouse "$work/click.mouse" --out "$work/out" >"$work/stdout" 2>"$work/stderr" ||
    status=$?
  cat "$work/stderr"
  [ $status -eq 0 ] || { echo "FAIL: exit status $status"; exit 1; }
  if grep -q 'tearing:' "$work/stderr"; then echo "FAIL: frames showed a page being drawn"; exit 1; fi
  for f in two.png three.png scroller.gif; do
    [ -s "$work/out/$f" ] || { echo "FAIL: no $f"; exit 1; }
  done
  moved=$(differ "$work/out/two.png" "$work/out/three.png" 0 223)
  [ "$moved" -gt 1000 ] || { echo "FAIL: the landscape did not move between 2 s and 3 s ($moved pixels)"; exit 1; }
  # the status line: the same but for its row number
  kept=$(differ "$work/out/two.png" "$work/out/three.png" 224 224)
  [ "$kept" = 0 ] || { echo "FAIL: the status line's top row changed ($kept pixels)"; exit 1; }
  echo "virtual PC: status 0; the landscape moved ($moved pixels), the status line stayed; pictures in $work/out"
  ;;
dos)
  if ! command -v dosbox >/dev/null; then echo "SKIPPED: dosbox is not installed"; exit 77; fi
  [ -f "$program" ] || { echo "FAIL: $program is missing (cmake --build <build> --target dos)"; exit 1; }
  here=$(cd "$(dirname "$0")/../.." && pwd)
  status=0
  "$here/tools/dosbox/run.sh" --quiet --x11 --dir "$work/c" \
    --at "0:bash '$0' dos-await '$program' '$work'" --timeout 90 "$program" || status=$?
  [ $status -eq 0 ] || { echo "FAIL: exit status $status in DOSBox (run.sh's 125: the window never showed the picture)"; exit 1; }
  echo "DOSBox: status 0 after the click; the status line in the split rows, the landscape above it"
  ;;
dos-await)
  # run by tools/dosbox/run.sh (--at) with DISPLAY and WINDOW: once the
  # window shows the status line's colours in the split rows (its two
  # greys and the white text) and many above them, within 30 s, a click
  source "$(dirname "$0")/../dos/await.sh"
  deadline=$(($(now_ms) + 30000))
  while :; do
    n='?' land='?'
    if window_shot "$work/small.png" 320 240; then
      n=$(colours "$work/small.png" 224 239)
      land=$(colours "$work/small.png" 0 223)
      [ "$n" -ge 2 ] && [ "$n" -le 4 ] && [ "$land" -ge 8 ] && break
      why="the split rows show $n colours, the landscape $land"
    fi
    [ "$(now_ms)" -lt $deadline ] || { echo "FAIL: after 30 s the DOSBox window shows no status line: $why ($work/small.png)"; exit 1; }
    sleep 0.1
  done
  xdotool mousemove --window "$WINDOW" 200 200
  xdotool click 1
  ;;
*) echo "scroller_test.sh: unknown mode $mode" >&2; exit 2 ;;
esac
