#!/usr/bin/env bash
# MOUSELIV.COM in DOSBox under Xvfb, its pointer moved and clicked by
# xdotool: the library's handler must see the left and the right button
# (mousekey 02 and 08) and the pointer move away from where minitialize put
# it, and the window, once the pointer rests, must show exactly the frame
# that dos-cursor-frame makes on the virtual PC of the same picture with the
# cursor at the position the program reports.
#
# Each step waits for what the window shows, with a deadline: the picture
# with the cursor at the start (dos-cursor-frame's), before the pointer
# first moves; after each move a new picture at rest; the left click after
# the first move, the right click, which ends the program's polling, once
# the pointer rests at its last place.
#
#   mouselive.sh WORK COM
#
# Tools come from the environment: DOSBOX_RUN, DOS_CURSOR_FRAME. Exit
# status 77 (skipped) when DOSBox is not installed.
set -euo pipefail

if [ "${1:-}" = drive ]; then
  # run by tools/dosbox/run.sh (--at) with DISPLAY and WINDOW: the steps
  work=${2:?work folder}
  # shellcheck disable=SC2034  # where await.sh puts its pictures
  shots=$work
  source "$(dirname "$0")/await.sh"
  await_frame start "$work/start.png" 60
  xdotool mousemove --window "$WINDOW" 60 50
  await_rest moved "$work/start.png" 20
  xdotool click 1
  xdotool mousemove --window "$WINDOW" 250 180
  await_rest moved-again "$work/moved.png" 20
  xdotool mousemove --window "$WINDOW" 131 97
  await_rest rest "$work/moved-again.png" 20
  echo "  the window at rest: $work/rest.png"
  xdotool click 3
  exit 0
fi

work=${1:?work folder}; com=${2:?COM file}
start_position="160 120"  # live::START_X, START_Y

source "$(dirname "$0")/prepare.sh"
need_pc dosbox "Debian package dosbox"
need_com "$com"
fresh_work "$work"
if ! "$DOS_CURSOR_FRAME" $start_position "$work/start.png"; then
  echo "FAIL: dos-cursor-frame $start_position"
  exit 1
fi

status=0
"$DOSBOX_RUN" --quiet --x11 --dir "$work/c" --stdout OUT.TXT --timeout 120 \
  --at "0:bash '$0' drive '$work'" "$com" || status=$?
out=$work/c/OUT.TXT
if [ $status -ne 0 ] || [ ! -f "$out" ]; then
  echo "FAIL: the program ended with status $status"
  exit 1
fi
tr -d '\r' < "$out" | sed 's/^/  MOUSELIV.COM: /'
keys=$(tr -d '\r' < "$out" | sed -n 's/^keys //p')
x="" y=""
read -r x y < <(tr -d '\r' < "$out" | sed -n 's/^position //p') || true
if ! grep -qw 02 <<< "$keys" || ! grep -qw 08 <<< "$keys"; then
  echo "FAIL: mousekey never read 02 and 08 (keys: $keys)"
  exit 1
fi
if [ -z "${y:-}" ] || [ "$x $y" = "$start_position" ]; then
  echo "FAIL: the pointer did not move from $start_position (position: ${x:-?} ${y:-?})"
  exit 1
fi

# the virtual PC's frame with the cursor where the handler put it; a
# failure here is the library's, not DOSBox's
if ! "$DOS_CURSOR_FRAME" "$x" "$y" "$work/pc.png"; then
  echo "FAIL: dos-cursor-frame $x $y"
  exit 1
fi
differing=$(compare -metric AE "$work/pc.png" "$work/rest.png" "$work/difference.png" 2>&1 || true)
if [ "$differing" != 0 ]; then
  echo "FAIL: at rest the window differs from the virtual PC's frame with the cursor at ($x, $y)" \
    "in $differing pixels: $work/rest.png, $work/pc.png, $work/difference.png"
  exit 1
fi
echo "PASS: keys $keys, the cursor drawn at ($x, $y) as the handler stored it"
