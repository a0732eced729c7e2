#!/usr/bin/env bash
# DEMO.COM in DOSBox under Xvfb, clicked through its cursor shapes by
# xdotool. The pointer rests over the window from before DOSBox starts and
# never moves, so minitialize's cursor stays at (50, 150). Each step waits
# for what the window shows, with a deadline: once it shows the frame of a
# headless run of modex-demo after the fade (the cursor at (50, 150) in
# shape 0), a left click; once it shows that run's frame after k clicks
# (shapes 1..7, 0), the next; after the eighth a right click, which must
# end the program with status 0.
#
#   demolive.sh WORK COM
#
# Tools come from the environment: DOSBOX_RUN, MODEX_DEMO. Exit status 77
# (skipped) when DOSBox is not installed.
set -euo pipefail

clicks=8

if [ "${1:-}" = drive ]; then
  # run by tools/dosbox/run.sh (--at) with DISPLAY and WINDOW: the clicks
  work=${2:?work folder}
  # shellcheck disable=SC2034  # where await.sh puts its pictures
  shots=$work
  source "$(dirname "$0")/await.sh"
  eval "$(xdotool getmouselocation --shell | sed 's/^/pointer_/')"
  eval "$(xdotool getwindowgeometry --shell "$WINDOW" | sed 's/^/window_/')"
  # shellcheck disable=SC2154  # pointer_X, window_X, ...: set by the two evals above
  if [ "$pointer_X" -lt "$window_X" ] || [ "$pointer_X" -ge $((window_X + window_WIDTH)) ] ||
    [ "$pointer_Y" -lt "$window_Y" ] || [ "$pointer_Y" -ge $((window_Y + window_HEIGHT)) ]; then
    echo "FAIL: the pointer ($pointer_X, $pointer_Y) is not over the DOSBox window" \
      "(${window_WIDTH}x$window_HEIGHT at $window_X, $window_Y)"
    exit 1
  fi
  await_frame window-0 "$work/pc/click-0.png" 60
  echo "  before the clicks: the DOSBox window shows the cursor at (50, 150) in shape 0"
  for ((k = 1; k <= clicks; k++)); do
    xdotool click 1
    await_frame window-$k "$work/pc/click-$k.png" 20
    echo "  after click $k: the DOSBox window shows the virtual PC's frame after $k clicks"
  done
  xdotool click 3
  exit 0
fi

work=${1:?work folder}; com=${2:?COM file}

source "$(dirname "$0")/prepare.sh"
need_pc dosbox "Debian package dosbox"
need_com "$com"
fresh_work "$work"

# The virtual PC's frames: after the fade (about 3.9 s), the k-th left
# click at 5 + k s, its snapshot half a second later.
{
  echo "4.4 snapshot click-0"
  for ((k = 1; k <= clicks; k++)); do
    echo "$((4 + k)).0 press left"
    echo "$((4 + k)).1 release left"
    echo "$((4 + k)).5 snapshot click-$k"
  done
  echo "$((5 + clicks)).0 press right"
  echo "$((5 + clicks)).1 release right"
} > "$work/clicks.mouse"
status=0
"$MODEX_DEMO" --headless --mouse "$work/clicks.mouse" --out "$work/pc" \
  >"$work/pc.out" 2>"$work/pc.err" || status=$?
if [ $status -ne 0 ]; then
  cat "$work/pc.err"
  echo "FAIL: the headless run ended with status $status"
  exit 1
fi
for ((k = 0; k <= clicks; k++)); do
  [ -f "$work/pc/click-$k.png" ] || { cat "$work/pc.err"; echo "FAIL: the headless run wrote no click-$k.png"; exit 1; }
done
# each click must change the picture, or waiting for it proves nothing
for ((k = 1; k <= clicks; k++)); do
  if [ "$(compare -metric AE "$work/pc/click-$((k - 1)).png" "$work/pc/click-$k.png" null: 2>&1 || true)" = 0 ]; then
    echo "FAIL: the headless frames after $((k - 1)) and $k clicks are the same"
    exit 1
  fi
done

status=0
"$DOSBOX_RUN" --quiet --x11 --dir "$work/c" --timeout 120 --pointer 200,200 \
  --at "0:bash '$0' drive '$work'" "$com" || status=$?
if [ $status -ne 0 ]; then
  echo "FAIL: DEMO.COM ended with status $status in DOSBox (run.sh's 125: a step above failed)"
  exit 1
fi
echo "PASS: $clicks clicks, after each the virtual PC's frame; status 0 after the right click"
