#!/usr/bin/env bash
# The demo in the runner's window (--window --scale 2) on a private Xvfb,
# the pointer moved and clicked by xdotool, the window photographed with
# `import` and brought back to 320x240:
#   - the fade: the square (grey, without the line across it) grows
#     lighter from one screenshot to the next, through at least two greys,
#     to white;
#   - then the window must show, pixel for pixel, what a headless run of
#     the same runner shows at the same step of a mouse script: the cursor
#     at (50, 150) after minitialize, at (240, 160) after one move, and
#     after each of eight left clicks there the next shape (1..7, 0);
#   - resized to 960x720 it shows the same picture three times as large,
#     and again after a window covered it (it is drawn again when
#     exposed); the pointer then maps through the new size;
#   - a right click ends the program with status 0 and the window goes;
#   - in a second run, closing the window (WM_DELETE_WINDOW, as a window
#     manager sends it) ends the runner with status 126 and a message;
#   - in a third, --scale 16 is too large for the 1024x768 screen: a
#     message and a window at scale 3; SIGTERM then ends it with 143 and
#     its own message;
#   - without a display, or with one that cannot be opened, the runner
#     ends at once with status 125 and a message naming --headless.
# Every wait for the window, a picture or the end of the process is bounded.
# A runner built with ThreadSanitizer must not report anything.
#
#   window_test.sh RUNNER CLOSE-WINDOW COVER-WINDOW WORK
#
# Exit status 77 (skipped) when Xvfb, xdotool or ImageMagick is missing.
set -euo pipefail

runner=${1:?runner}; close_window=${2:?close-window}; cover_window=${3:?cover-window}; work=${4:?work folder}

for tool in Xvfb xdotool import convert compare; do
  if ! command -v $tool >/dev/null; then
    echo "SKIPPED: $tool is not installed (Debian packages xvfb, xdotool, imagemagick; ./test.sh installs them)"
    exit 77
  fi
done

rm -rf "$work"
mkdir -p "$work"
export TSAN_OPTIONS="halt_on_error=1 ${TSAN_OPTIONS:-}"
# In a sanitizer build: the D-Bus and GL libraries SDL loads keep
# allocations to the end, which LeakSanitizer would count as the runner's.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
export SDL_AUDIODRIVER=dummy
unset WAYLAND_DISPLAY

fail() { echo "FAIL: $*"; exit 1; }
now_ms() { local t=$EPOCHREALTIME; echo $((${t/[.,]/} / 1000)); }

# The pointer's place in VGA pixels, and the clicks there; then, in the
# window made three times as large, its second place.
X=240 Y=160 CLICKS=8 X2=100 Y2=70

# --- the expected frames: a headless run of the same script
{
  echo "# after the fade and minitialize(50, 150, 7): the cursor at (50, 150)"
  echo "4.4 snapshot start"
  echo "4.6 move $X $Y"
  echo "5.0 snapshot moved"
  for ((k = 1; k <= CLICKS; k++)); do
    echo "$((5 + k)).0 press left"
    echo "$((5 + k)).1 release left"
    echo "$((5 + k)).5 snapshot click-$k"
  done
  echo "$((6 + CLICKS)).0 move $X2 $Y2"
  echo "$((6 + CLICKS)).5 snapshot moved2"
  echo "$((7 + CLICKS)).0 press right"
  echo "$((7 + CLICKS)).1 release right"
} > "$work/demo.mouse"
status=0
timeout 120 "$runner" --headless --mouse "$work/demo.mouse" --out "$work/headless" \
  >"$work/headless.out" 2>"$work/headless.err" || status=$?
[ $status -eq 0 ] || { cat "$work/headless.err"; fail "the headless run ended with status $status"; }
frames=(start moved)
for ((k = 1; k <= CLICKS; k++)); do frames+=("click-$k"); done
frames+=(moved2)
for f in "${frames[@]}"; do
  [ -f "$work/headless/$f.png" ] || { cat "$work/headless.err"; fail "the headless run wrote no $f.png"; }
done

differing() { compare -metric AE "$1" "$2" null: 2>&1 || true; }
# each step must show something new, or matching it proves nothing
for ((n = 1; n < ${#frames[@]}; n++)); do
  [ "$(differing "$work/headless/${frames[n - 1]}.png" "$work/headless/${frames[n]}.png")" != 0 ] ||
    fail "headless frames ${frames[n - 1]} and ${frames[n]} are the same"
done

# --- no display, or one that cannot be opened: at once, 125, --headless
for display in unset :65000; do
  status=0
  if [ $display = unset ]; then
    timeout 20 env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$runner" --window \
      >"$work/nodisplay.out" 2>"$work/nodisplay.err" || status=$?
  else
    timeout 20 env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=$display "$runner" --window \
      >"$work/nodisplay.out" 2>"$work/nodisplay.err" || status=$?
  fi
  [ $status -eq 125 ] || fail "with DISPLAY $display the runner ended with $status, not 125: $(cat "$work/nodisplay.err")"
  [ "$(wc -l < "$work/nodisplay.err")" -eq 1 ] && grep -q -- "--headless" "$work/nodisplay.err" ||
    fail "with DISPLAY $display the message is not one line naming --headless: $(cat "$work/nodisplay.err")"
  echo "  DISPLAY $display: status 125, '$(cat "$work/nodisplay.err")'"
done

# --- a private X server (tools/xvfb.sh), kept as it is between clients
source "$(dirname "$0")/../../tools/xvfb.sh"
pid="" window=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT
start_xvfb "$work" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"

# start_runner NAME ARGS...: the runner in its window; pid and window set
start_runner() {
  local name=$1 deadline
  shift
  "$runner" --window "$@" >"$work/$name.out" 2>"$work/$name.err" &
  pid=$!
  window=
  deadline=$(($(now_ms) + 60000))
  while kill -0 $pid 2>/dev/null; do
    window=$(xdotool search --name '^modex-demo - virtual PC$' 2>/dev/null | head -1) || true
    [ -n "$window" ] && return 0
    [ "$(now_ms)" -lt $deadline ] || fail "no window of the runner within 60 s: $(cat "$work/$name.err")"
    sleep 0.05
  done
  status=0
  wait $pid || status=$?
  pid=
  fail "the runner ended with status $status before its window appeared: $(cat "$work/$name.err")"
}

# shot NAME: the window now, brought back to 320x240 as $work/NAME.png;
# the window must be $size_now
size_now=640x480
shot() {
  local full=$work/$1-window.png size
  timeout 20 import -window "$window" "$full" 2>"$work/import.err" ||
    fail "no screenshot of window $window: $(cat "$work/import.err")"
  size=$(identify -format '%wx%h' "$full")
  [ "$size" = $size_now ] || fail "the window is $size, not $size_now"
  convert "$full" -sample '320x240!' -depth 8 "PNG24:$work/$1.png"
}

# shows NAME FRAME: whether screenshot NAME equals the headless FRAME; the
# count of differing pixels in $count
shows() {
  count=$(differing "$work/headless/$2.png" "$work/$1.png")
  [ "$count" = 0 ]
}

# await FRAME SECONDS: screenshots until one shows FRAME; then one more a
# moment later must show it still
await() {
  local frame=$1 deadline=$(($(now_ms) + $2 * 1000)) n=0
  while :; do
    kill -0 $pid 2>/dev/null || fail "the runner ended ($(cat "$work/$run.err")) while awaiting $frame"
    n=$((n + 1))
    shot "$run-$frame"
    shows "$run-$frame" "$frame" && break
    [ "$(now_ms)" -lt $deadline ] ||
      fail "after $2 s the window still differs from headless $frame.png in $count pixels ($work/$run-$frame.png)"
    sleep 0.1
  done
  sleep 0.5
  shot "$run-$frame-again"
  shows "$run-$frame-again" "$frame" ||
    fail "the window showed $frame, then differed from it in $count pixels ($work/$run-$frame-again.png)"
  echo "  $frame: the window shows the headless frame, all 76800 pixels (screenshot $n)"
}

# await_end SECONDS WHAT: the runner's end; its status in $status
await_end() {
  local deadline=$(($(now_ms) + $1 * 1000))
  while kill -0 $pid 2>/dev/null; do
    [ "$(now_ms)" -lt $deadline ] || fail "the runner still runs $1 s after $2"
    sleep 0.05
  done
  status=0
  wait $pid || status=$?
  pid=
}

no_race() {
  if grep -q ThreadSanitizer "$work/$run.err"; then
    cat "$work/$run.err"
    fail "ThreadSanitizer reported on the runner ($work/$run.err)"
  fi
}

# square_grey NAME: the square's level when it is one grey (r = g = b),
# else '-'; the square without the line from (100, 100) to (150, 150)
square_grey() {
  local crop
  for crop in 100x48+100+152 48x52+152+100; do
    convert "$work/$1.png" -crop $crop +repage -unique-colors -depth 8 txt:- | tail -n +2
  done | sed -n 's/^[^(]*(\([0-9]*\),\([0-9]*\),\([0-9]*\)).*/\1 \2 \3/p' | sort -u |
    awk 'NR == 1 && $1 == $2 && $2 == $3 { g = $1 } END { print (NR == 1 && g != "" ? g : "-") }'
}

# --- the demo, driven as a user would
run=demo
start_runner $run --scale 2
echo "window $window on $DISPLAY, runner $pid"

# the fade: screenshots until the square is white
greys=() n=0 deadline=$(($(now_ms) + 60000))
while :; do
  kill -0 $pid 2>/dev/null || fail "the runner ended during the fade: $(cat "$work/$run.err")"
  n=$((n + 1))
  shot fade-$n
  g=$(square_grey fade-$n)
  if [ "$g" != - ]; then
    if [ ${#greys[@]} -gt 0 ] && [ "$g" -lt "${greys[-1]}" ]; then
      fail "the square went darker, from grey ${greys[-1]} to $g (fade-$((n - 1)).png, fade-$n.png)"
    fi
    greys+=("$g")
    [ "$g" = 255 ] && break
  fi
  [ "$(now_ms)" -lt $deadline ] || fail "the square did not turn white within 60 s (greys: ${greys[*]:-none})"
done
below=$(printf '%s\n' "${greys[@]}" | awk '$1 < 255' | sort -un | wc -l)
[ "$below" -ge 2 ] || fail "the fade showed fewer than two greys before white: ${greys[*]}"
echo "  fade: the square's greys in $n screenshots: ${greys[*]}"

await start 20
xdotool mousemove --window "$window" $((2 * X)) $((2 * Y))
await moved 10

# the runner's use of the host while the program polls with the mouse at rest
read -r a < <(awk '{ print $14 + $15 }' /proc/$pid/stat)
sleep 2
read -r b < <(awk '{ print $14 + $15 }' /proc/$pid/stat)
echo "  at rest: the runner used $(((b - a) * 100 / $(getconf CLK_TCK) / 2))% of one core over 2 s"

for ((k = 1; k <= CLICKS; k++)); do
  xdotool click 1
  await click-$k 10
done

# three times as large: the picture drawn again at the new size, also
# after a window covered it, and the pointer mapped through it
xdotool windowmove "$window" 0 0 windowsize "$window" 960 720
size_now=960x720
xdotool mousemove --window "$window" $((3 * X + 1)) $((3 * Y + 1))  # the same place in the picture
await click-$CLICKS 10
"$cover_window" "$window" || fail "could not cover window $window"
await click-$CLICKS 10
echo "  resized to 960x720 and covered: drawn again"
xdotool mousemove --window "$window" $((3 * X2 + 1)) $((3 * Y2 + 1))
await moved2 10

xdotool click 3
await_end 20 "the right click"
no_race
[ $status -eq 0 ] || fail "after the right click the runner ended with status $status: $(cat "$work/$run.err")"
deadline=$(($(now_ms) + 10000))
while xdotool getwindowname "$window" >/dev/null 2>&1; do
  [ "$(now_ms)" -lt $deadline ] || fail "the window is still there 10 s after the program ended"
  sleep 0.05
done
echo "  right click: status 0, the window is gone"

# --- closing the window while the program polls
run=close size_now=640x480
start_runner $run --scale 2
await start 20
"$close_window" "$window" || fail "could not ask window $window to close"
await_end 20 "the window was asked to close"
no_race
[ $status -eq 126 ] || fail "closing the window ended the runner with status $status, not 126: $(cat "$work/$run.err")"
grep -q "the window was closed" "$work/$run.err" ||
  fail "closing the window ended the runner without its message: $(cat "$work/$run.err")"
echo "  window closed: status 126, '$(head -1 "$work/$run.err")'"

# --- a scale too large for the screen, then SIGTERM
run=term size_now=960x720
start_runner $run --scale 16
grep -q -- "--scale 16 makes a 5120x3840 window, larger than the screen's 1024x768; --scale 3 instead" \
  "$work/$run.err" || fail "--scale 16 on a 1024x768 screen: no message: $(cat "$work/$run.err")"
await start 20
kill -TERM $pid
await_end 20 "SIGTERM"
no_race
[ $status -eq 143 ] || fail "SIGTERM ended the runner with status $status, not 143: $(cat "$work/$run.err")"
grep -q "stopped by SIGTERM" "$work/$run.err" && ! grep -q "window was closed" "$work/$run.err" ||
  fail "SIGTERM ended the runner without its own message: $(cat "$work/$run.err")"
echo "  --scale 16: reduced to 3; SIGTERM: status 143, '$(tail -1 "$work/$run.err")'"
echo "PASS"
