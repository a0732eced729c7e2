#!/usr/bin/env bash
# The game example on both machines, steered by keys; the ship is found in
# a picture by its cockpit, the one cyan (#00FFFF) of the picture.
#   host:   headless with a key script: status 0, no warning, dodge.gif and
#           dodge.wav written, the ship left of its start after Left is
#           held and right of it after Right; a script's 'key Escape'
#           (a tap, held for the script's default and for 20 ms) ends it;
#   window: in the runner's window on a private Xvfb, keys by xdotool:
#           Right held until the window shows the ship moved right, then
#           Escape, which must end it with status 0;
#   dos:    DODGE.COM in DOSBox, the same keys sent to its window.
# Every wait is bounded and acts on what the window shows.
#
#   dodge_test.sh host|window DODGE-RUNNER WORK
#   dodge_test.sh dos DODGE.COM WORK
set -euo pipefail
mode=${1:?mode}; program=${2:?program}; work=${3:?work folder}
[ "$mode" = dos-keys ] || { rm -rf "$work"; mkdir -p "$work"; }
here=$(cd "$(dirname "$0")/../.." && pwd)
START=159  # the cockpit's first column at the start

fail() { echo "FAIL: $*"; exit 1; }
now_ms() { local t=$EPOCHREALTIME; echo $((${t/[.,]/} / 1000)); }
# The cockpit's leftmost column in a 320x240 picture, or nothing.
cockpit() { convert "$1" -depth 8 txt:- | awk -F'[,:]' '/#00FFFF/ { if (min == "" || $1 < min) min = $1 } END { print min }'; }

# steer SHOT-COMMAND KEYDOWN KEYUP: holds Right until the pictures SHOT
# makes show the ship right of its start (within 20 s), then Escape.
steer() {
  local shot=$1 down=$2 up=$3 deadline x=
  deadline=$(($(now_ms) + 20000))
  until [ -n "$x" ] && [ "$x" -gt $START ] 2>/dev/null; do
    [ "$(now_ms)" -lt $deadline ] || fail "the ship did not come into view and move right within 20 s (at '$x'; $work/shot.png)"
    $shot "$work/shot.png" && x=$(cockpit "$work/shot.png") || x=
    [ -n "$x" ] && [ "$x" -eq $START ] 2>/dev/null && [ -z "${held:-}" ] && { $down Right; held=1; }
    sleep 0.05
  done
  $up Right
  $down Escape
}

case $mode in
host)
  { cat "$here/examples/dodge/dodge.script"
    echo "1.7 snapshot left"
    echo "3.5 snapshot right"; } | sort -n -s -k1,1 >"$work/keys.script"
  status=0
  timeout 120 "$program" --headless --script "$work/keys.script" --out "$work/out" >"$work/stdout" 2>"$work/stderr" ||
    status=$?
  cat "$work/stderr"
  [ $status -eq 0 ] || fail "exit status $status"
  ! grep -q "warning" "$work/stderr" || fail "warnings"
  for f in dodge.gif dodge.wav left.png right.png; do [ -s "$work/out/$f" ] || fail "no $f"; done
  left=$(cockpit "$work/out/left.png") right=$(cockpit "$work/out/right.png")
  [ -n "$left" ] && [ "$left" -lt $START ] || fail "after Left the cockpit is at '$left', not left of $START"
  [ -n "$right" ] && [ "$right" -gt "$left" ] || fail "after Right the cockpit is at '$right', not right of $left"
  echo "virtual PC: status 0; the ship at $left after Left, $right after Right; dodge.gif and dodge.wav in $work/out"
  # a tap: key holds Escape long enough for the game, which reads the key
  # state once a frame, to see it; given as the script's default and in ms
  for line in "1.0 key Escape" "1.0 key Escape 20"; do
    echo "$line" >"$work/tap.script"
    status=0
    timeout 120 "$program" --headless --script "$work/tap.script" --timeout 5 --out "$work/tap" \
      >"$work/stdout" 2>"$work/stderr" || status=$?
    [ $status -eq 0 ] || { cat "$work/stderr"; fail "'$line' did not end the game: exit status $status"; }
  done
  echo "virtual PC: 'key Escape' ends the game, held for the default and for 20 ms"
  ;;
window)
  for tool in Xvfb xdotool import convert; do
    command -v $tool >/dev/null || { echo "SKIPPED: $tool is not installed"; exit 77; }
  done
  export SDL_AUDIODRIVER=dummy
  export TSAN_OPTIONS="halt_on_error=1 ${TSAN_OPTIONS:-}"
  # in a sanitizer build: the D-Bus and GL libraries SDL loads keep
  # allocations to the end, which LeakSanitizer would count as the runner's
  export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
  unset WAYLAND_DISPLAY
  source "$here/tools/xvfb.sh"
  pid=
  trap '[ -n "$pid" ] && kill $pid 2>/dev/null; stop_xvfb' EXIT
  start_xvfb "$work" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  "$program" --window --scale 2 >"$work/window.out" 2>"$work/window.err" &
  pid=$!
  window="" deadline=$(($(now_ms) + 60000))
  while [ -z "$window" ]; do
    kill -0 $pid 2>/dev/null || fail "the runner ended before its window appeared: $(cat "$work/window.err")"
    [ "$(now_ms)" -lt $deadline ] || fail "no window within 60 s"
    window=$(xdotool search --name '^dodge - virtual PC$' 2>/dev/null | head -1) || true
    [ -n "$window" ] || sleep 0.05
  done
  xdotool windowfocus "$window" 2>/dev/null || true
  deadline=$(($(now_ms) + 20000))
  until [ "$(xdotool getwindowfocus 2>/dev/null)" = "$window" ]; do
    [ "$(now_ms)" -lt $deadline ] || fail "the window did not get the focus within 20 s"
    sleep 0.05
  done
  winshot() { timeout 20 import -window "$window" "$work/full.png" 2>/dev/null && convert "$work/full.png" -sample '320x240!' -depth 8 "PNG24:$1"; }
  steer winshot "xdotool keydown" "xdotool keyup"
  deadline=$(($(now_ms) + 30000))
  while kill -0 $pid 2>/dev/null; do
    [ "$(now_ms)" -lt $deadline ] || fail "the game still runs 30 s after Escape"
    sleep 0.05
  done
  status=0
  wait $pid || status=$?
  pid=
  xdotool keyup Escape
  [ $status -eq 0 ] || fail "the window run ended with status $status: $(cat "$work/window.err")"
  echo "window: the ship moved right with the key held, Escape ended the game with status 0"
  ;;
dos)
  command -v dosbox >/dev/null || { echo "SKIPPED: dosbox is not installed"; exit 77; }
  [ -f "$program" ] || fail "$program is missing (cmake --build <build> --target dos)"
  status=0
  "$here/tools/dosbox/run.sh" --quiet --x11 --dir "$work/c" \
    --at "0:bash '$0' dos-keys '$program' '$work'" --timeout 90 "$program" || status=$?
  [ $status -eq 0 ] || fail "exit status $status in DOSBox"
  echo "DOSBox: the ship moved right with the key held, Escape ended the game with status 0"
  ;;
dos-keys)
  # run by tools/dosbox/run.sh (--at) with DISPLAY and WINDOW
  source "$here/tests/dos/await.sh"
  dosshot() { window_shot "$1" 320 240; }
  steer dosshot "xdotool keydown --window $WINDOW" "xdotool keyup --window $WINDOW"
  ;;
*) echo "dodge_test.sh: unknown mode $mode" >&2; exit 2 ;;
esac
