#!/usr/bin/env bash
# MOUSELIV.COM in DOSBox under Xvfb, its pointer moved and clicked by
# xdotool: the library's handler must see the left and the right button
# (mousekey 02 and 08) and the pointer move away from where minitialize put
# it, and a screenshot taken while the pointer rests must show exactly the
# frame that dos-cursor-frame makes on the virtual PC of the same picture
# with the cursor at the position the program reports.
#
#   mouselive.sh WORK COM
#
# Tools come from the environment: DOSBOX_RUN, DOS_CURSOR_FRAME. Exit
# status 77 (skipped) when DOSBox is not installed.
set -euo pipefail

work=${1:?work folder}; com=${2:?COM file}
start_position="160 120"  # live::START_X, START_Y

if ! command -v dosbox >/dev/null; then
  echo "SKIPPED: dosbox is not installed (Debian package dosbox; ./test.sh installs it)"
  exit 77
fi
if [ ! -f "$com" ]; then
  echo "FAIL: $com is missing: build the DOS programs first (cmake --build <build> --target dos)"
  exit 1
fi
rm -rf "$work"
mkdir -p "$work"

# Seconds after the DOSBox window opens; the program polls for ten seconds
# of emulated time from about then. The pointer rests from 3.5 s on.
actions=(
  --at '1.5:xdotool mousemove --window $WINDOW 60 50'
  --at '2.0:xdotool click 1'
  --at '2.5:xdotool mousemove --window $WINDOW 250 180'
  --at '3.0:xdotool click 3'
  --at '3.5:xdotool mousemove --window $WINDOW 131 97'
)
moments=(5.5 6.5 7.5)

# One run in DOSBox; its findings in $why when it cannot be judged or fails.
attempt() {
  local out=$work/c/OUT.TXT status=0 shots=() at
  rm -rf "$work/c" "$work"/window-*.png "$work"/dosbox-*.png "$work"/difference-*.png
  for at in "${moments[@]}"; do shots+=(--shot "$at:$work/window-$at.png"); done
  "$DOSBOX_RUN" --quiet --x11 --dir "$work/c" --stdout OUT.TXT --timeout 60 "${actions[@]}" "${shots[@]}" "$com" ||
    status=$?
  if ! compgen -G "$work/window-*.png" >/dev/null; then
    why="no screenshot of the DOSBox window (run.sh status $status)"; return 1
  fi
  if [ $status -ne 0 ] || [ ! -f "$out" ]; then
    why="the program ended with status $status"; return 1
  fi
  tr -d '\r' < "$out" | sed 's/^/  MOUSELIV.COM: /'
  keys=$(tr -d '\r' < "$out" | sed -n 's/^keys //p')
  x= y=
  read -r x y < <(tr -d '\r' < "$out" | sed -n 's/^position //p') || true
  if ! grep -qw 02 <<< "$keys" || ! grep -qw 08 <<< "$keys"; then
    why="mousekey never read 02 and 08 (keys: $keys)"; return 1
  fi
  if [ -z "${y:-}" ] || [ "$x $y" = "$start_position" ]; then
    why="the pointer did not move from $start_position (position: ${x:-?} ${y:-?})"; return 1
  fi

  # the virtual PC's frame with the cursor where the handler put it; a
  # failure here is the library's, not DOSBox's
  if ! "$DOS_CURSOR_FRAME" "$x" "$y" "$work/pc.png"; then
    echo "FAIL: dos-cursor-frame $x $y"
    exit 1
  fi
  read -r fw fh < <(identify -format '%w %h\n' "$work/pc.png")
  for at in "${moments[@]}"; do
    local window=$work/window-$at.png scaled=$work/dosbox-$at.png ww wh differing
    [ -f "$window" ] || { echo "  at $at s: no screenshot (DOSBox had ended)"; continue; }
    read -r ww wh < <(identify -format '%w %h\n' "$window")
    if [ $((ww % fw)) -ne 0 ] || [ $((wh % fh)) -ne 0 ]; then
      echo "  at $at s: the DOSBox window is ${ww}x${wh}, not whole multiples of ${fw}x${fh}"
      continue
    fi
    convert "$window" -sample "${fw}x${fh}!" -depth 8 "PNG24:$scaled"
    differing=$(compare -metric AE "$work/pc.png" "$scaled" "$work/difference-$at.png" 2>&1 || true)
    if [ "$differing" = 0 ]; then
      echo "  at $at s: the DOSBox window shows the virtual PC's frame with the cursor at ($x, $y)"
      return 0
    fi
    echo "  at $at s: $differing of $((fw * fh)) pixels differ: $scaled, $work/difference-$at.png"
  done
  why="no screenshot shows the virtual PC's frame with the cursor at ($x, $y) ($work/pc.png)"
  return 1
}

# A loaded machine may start DOSBox without its window or deliver the
# pointer events late; the whole run is then tried again.
for n in 1 2 3; do
  why=
  if attempt; then
    echo "PASS: keys $keys, the cursor drawn at ($x, $y) as the handler stored it"
    exit 0
  fi
  echo "attempt $n: $why"
done
echo "FAIL: $why"
exit 1
