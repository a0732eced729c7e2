#!/usr/bin/env bash
# The host keyboard through the runner's window: keytest in its window on
# a private Xvfb, keys typed by xdotool once the window has the focus, and
# what the program printed for them against a headless run of the same
# keys from a script (the xdotool commands and the script's lines name the
# keys alike). Every wait is bounded.
#
#   keys_test.sh KEYTEST WORK
#
# Exit status 77 (skipped) when Xvfb or xdotool is missing.
set -euo pipefail

runner=${1:?keytest}; work=${2:?work folder}

for tool in Xvfb xdotool; do
  if ! command -v $tool >/dev/null; then
    echo "SKIPPED: $tool is not installed (Debian packages xvfb, xdotool; ./test.sh installs them)"
    exit 77
  fi
done

rm -rf "$work"
mkdir -p "$work"
export TSAN_OPTIONS="halt_on_error=1 ${TSAN_OPTIONS:-}"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
export SDL_AUDIODRIVER=dummy
unset WAYLAND_DISPLAY

fail() { echo "FAIL: $*"; exit 1; }
now_ms() { local t=$EPOCHREALTIME; echo $((${t/[.,]/} / 1000)); }

# The keys, each an xdotool command and the script's lines for it.
steps=(
  "key a"
  "keydown Shift_L|key a|key 1|keyup Shift_L"
  "key Up"
  "key Left"
  "key Down"
  "key Right"
  "key Prior"
  "key Next"
  "keydown Control_L|key c|keyup Control_L"
  "key F1"
  "key Return"
  "key BackSpace"
  "key Escape"
)

t=1
for s in "${steps[@]}"; do
  IFS='|' read -ra parts <<<"$s"
  for p in "${parts[@]}"; do
    echo "$t.0 $p"
    t=$((t + 1))
  done
done >"$work/keys.script"
status=0
timeout 120 "$runner" --headless --script "$work/keys.script" --out "$work/headless" \
  >"$work/headless.out" 2>"$work/headless.err" || status=$?
[ $status -eq 0 ] || { cat "$work/headless.err"; fail "the headless run ended with status $status"; }
[ "$(wc -l <"$work/headless.out")" -eq 15 ] || fail "the headless run printed $(cat "$work/headless.out")"

source "$(dirname "$0")/../../tools/xvfb.sh"
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT
start_xvfb "$work" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"

name=$(basename "$runner")
"$runner" --window >"$work/window.out" 2>"$work/window.err" &
pid=$!
window=
deadline=$(($(now_ms) + 60000))
while [ -z "$window" ]; do
  kill -0 $pid 2>/dev/null || fail "the runner ended before its window appeared: $(cat "$work/window.err")"
  [ "$(now_ms)" -lt $deadline ] || fail "no window of the runner within 60 s: $(cat "$work/window.err")"
  window=$(xdotool search --name "^$name - virtual PC\$" 2>/dev/null | head -1) || true
  [ -n "$window" ] || sleep 0.05
done
# the keys go where the focus is: the window must have it first
xdotool windowfocus "$window" 2>/dev/null || true
deadline=$(($(now_ms) + 20000))
until [ "$(xdotool getwindowfocus 2>/dev/null)" = "$window" ]; do
  [ "$(now_ms)" -lt $deadline ] || fail "the window did not get the focus within 20 s"
  sleep 0.05
done

for s in "${steps[@]}"; do
  IFS='|' read -ra parts <<<"$s"
  for p in "${parts[@]}"; do
    xdotool $p
  done
done

deadline=$(($(now_ms) + 60000))
while kill -0 $pid 2>/dev/null; do
  [ "$(now_ms)" -lt $deadline ] || fail "keytest still running 60 s after Escape; it printed: $(cat "$work/window.out")"
  sleep 0.05
done
status=0
wait $pid || status=$?
pid=
[ $status -eq 0 ] || fail "the window run ended with status $status: $(cat "$work/window.err")"
cmp "$work/headless.out" "$work/window.out" ||
  fail "the window run printed$(printf '\n%s' "$(cat "$work/window.out")")
the headless run$(printf '\n%s' "$(cat "$work/headless.out")")"
echo "window and headless runs printed the same $(wc -l <"$work/window.out") keys"
