#!/usr/bin/env bash
# The window's latency, a pointer move to the cursor shown at its new place,
# for one or more builds of modex-demo, one after the other on one private
# Xvfb (tools/xvfb.sh), each after its fade: window-latency's median.
#   bench/window-latency.sh BUILD/bench/window-latency MODEX-DEMO...
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
[ $# -ge 2 ] || { echo "usage: bench/window-latency.sh WINDOW-LATENCY MODEX-DEMO..." >&2; exit 2; }
probe=$1; shift
moves=40
work=$(mktemp -d "${TMPDIR:-/tmp}/modex-latency.XXXXXX")
demo_pid=
cleanup() {
  [ -z "$demo_pid" ] || kill "$demo_pid" 2>/dev/null || true
  stop_xvfb
  rm -rf "$work"
}
source "$here/../tools/xvfb.sh"
trap cleanup EXIT
start_xvfb "$work" || { echo "window-latency.sh: Xvfb did not start" >&2; exit 1; }
for demo in "$@"; do
  "$demo" --window --scale 3 > /dev/null 2>"$work/stderr" &
  demo_pid=$!
  window=
  for _ in $(seq 200); do
    window=$(xdotool search --name 'modex-demo' 2>/dev/null | head -1) && [ -n "$window" ] && break
    sleep 0.05
  done
  [ -n "$window" ] || { echo "window-latency.sh: no window for $demo" >&2; cat "$work/stderr" >&2; exit 1; }
  sleep 5  # the fade: 3.84 s before the cursor shows
  printf '%s: ' "$demo"
  "$probe" "$window" "$moves"
  kill "$demo_pid" 2>/dev/null || true
  wait "$demo_pid" 2>/dev/null || true
  demo_pid=
done
