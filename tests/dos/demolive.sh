#!/usr/bin/env bash
# DEMO.COM in DOSBox under Xvfb, clicked through its cursor shapes by
# xdotool: the pointer is moved into the window once, during the fade
# (minitialize then resets the driver and puts the cursor at (50, 150),
# and the pointer never moves again); after the fade eight left clicks a
# second apart, a screenshot half a second after each, then a right click,
# which must end the program with status 0. The screenshot before the
# first click and the one after the k-th must equal, pixel for pixel, the
# frames of a headless run of modex-demo whose mouse script clicks left k
# times without moving: the cursor at (50, 150) in shape 0, then 1..7, 0.
# The virtual PC runs with the console font of DOSBox's glyph design.
#
#   demolive.sh WORK COM
#
# Tools come from the environment: DOSBOX_RUN, MODEX_DEMO. Exit status 77
# (skipped) when DOSBox is not installed.
set -euo pipefail

work=${1:?work folder}; com=${2:?COM file}
font=/usr/share/consolefonts/iso01a-8x8.psf.gz
clicks=8

if ! command -v dosbox >/dev/null; then
  echo "SKIPPED: dosbox is not installed (Debian package dosbox; ./test.sh installs it)"
  exit 77
fi
if [ ! -f "$com" ]; then
  echo "FAIL: $com is missing: build the DOS programs first (cmake --build <build> --target dos)"
  exit 1
fi
if [ ! -f "$font" ]; then
  echo "FAIL: font $font is missing (Debian package console-data)"
  exit 1
fi
rm -rf "$work"
mkdir -p "$work"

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
"$MODEX_DEMO" --headless --font "$font" --mouse "$work/clicks.mouse" --out "$work/pc" \
  >"$work/pc.out" 2>"$work/pc.err" || status=$?
if [ $status -ne 0 ]; then
  cat "$work/pc.err"
  echo "FAIL: the headless run ended with status $status"
  exit 1
fi
for ((k = 0; k <= clicks; k++)); do
  [ -f "$work/pc/click-$k.png" ] || { cat "$work/pc.err"; echo "FAIL: the headless run wrote no click-$k.png"; exit 1; }
done
# each click must change the picture, or matching it proves nothing
for ((k = 1; k <= clicks; k++)); do
  if [ "$(compare -metric AE "$work/pc/click-$((k - 1)).png" "$work/pc/click-$k.png" null: 2>&1 || true)" = 0 ]; then
    echo "FAIL: the headless frames after $((k - 1)) and $k clicks are the same"
    exit 1
  fi
done
read -r fw fh < <(identify -format '%w %h\n' "$work/pc/click-0.png")

# Seconds after the DOSBox window opens: the fade ends about 4.5 s in;
# the first click comes well after that.
first=7
actions=(--at '1.0:xdotool mousemove --window $WINDOW 200 200')
shots=(--shot "$((first - 1)).5:$work/window-0.png")
for ((k = 1; k <= clicks; k++)); do
  actions+=(--at "$((first + k - 1)):xdotool click 1")
  shots+=(--shot "$((first + k - 1)).5:$work/window-$k.png")
done
actions+=(--at "$((first + clicks)).5:xdotool click 3")

# matches K: whether screenshot K, brought back to the frame's size, shows
# the virtual PC's frame after K clicks; the finding in $found
matches() {
  local k=$1 window=$work/window-$1.png scaled=$work/dosbox-$1.png ww wh differing
  [ -f "$window" ] || { found="no screenshot (DOSBox had ended)"; return 1; }
  read -r ww wh < <(identify -format '%w %h\n' "$window")
  if [ $((ww % fw)) -ne 0 ] || [ $((wh % fh)) -ne 0 ]; then
    found="the DOSBox window is ${ww}x${wh}, not whole multiples of ${fw}x${fh}"; return 1
  fi
  convert "$window" -sample "${fw}x${fh}!" -depth 8 "PNG24:$scaled"
  differing=$(compare -metric AE "$work/pc/click-$k.png" "$scaled" "$work/difference-$k.png" 2>&1 || true)
  found="$differing of $((fw * fh)) pixels differ from $work/pc/click-$k.png: $scaled, $work/difference-$k.png"
  [ "$differing" = 0 ]
}

# One run in DOSBox; its findings in $why when it cannot be judged or fails.
attempt() {
  local status=0 k
  rm -rf "$work/c" "$work"/window-*.png "$work"/dosbox-*.png "$work"/difference-*.png
  "$DOSBOX_RUN" --quiet --x11 --dir "$work/c" --timeout 60 "${actions[@]}" "${shots[@]}" "$com" || status=$?
  if ! compgen -G "$work/window-*.png" >/dev/null; then
    why="no screenshot of the DOSBox window (run.sh status $status)"; return 1
  fi
  # a machine too loaded to finish the fade in time sees clicks too early
  if ! matches 0; then
    why="before the first click: $found"; return 1
  fi
  echo "  before the clicks: the DOSBox window shows the cursor at (50, 150) in shape 0"
  for ((k = 1; k <= clicks; k++)); do
    if ! matches $k; then
      why="after click $k: $found"; return 1
    fi
    echo "  after click $k: the DOSBox window shows the virtual PC's frame after $k clicks"
  done
  if [ $status -ne 0 ]; then
    why="after the right click DOSBox reported status $status, not 0"; return 1
  fi
  return 0
}

# A loaded machine may start DOSBox without its window or deliver the
# pointer events late; the whole run is then tried again.
for n in 1 2 3; do
  why=
  if attempt; then
    echo "PASS: $clicks clicks, each screenshot the virtual PC's frame; status 0 after the right click"
    exit 0
  fi
  echo "attempt $n: $why"
done
echo "FAIL: $why"
exit 1
