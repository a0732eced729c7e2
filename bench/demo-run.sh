#!/usr/bin/env bash
# The whole demonstration program headless on the virtual PC: how many
# virtual seconds it runs per host second, and its peak memory
# (/usr/bin/time -v), for the default mouse script and for a long script
# (the pointer moving every 50 ms for ten virtual minutes), whose peak
# must stay near the short one's: the trace is off and the GIF is written
# frame by frame.
#   bench/demo-run.sh [BUILD_DIR]      (default: build in the source tree)
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$src/build}
demo=$build/modex-demo
[ -x "$demo" ] || { echo "demo-run.sh: no $demo; build it first (cmake --build $build --target modex-demo)" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "demo-run.sh: /usr/bin/time is missing (Debian package time)" >&2; exit 2; }
work=$(mktemp -d /tmp/modex-demo-run.XXXXXX)
trap 'rm -rf "$work"' EXIT

awk 'BEGIN {
  print "4.2 move 60 60"
  for (t = 4.25; t < 600; t += 0.05) printf "%.2f move %d %d\n", t, 20 + (t * 37) % 280, 20 + (t * 23) % 200
  print "600 press right"
}' > "$work/long.mouse"

measure() {  # name, then modex-demo's options
  local name=$1; shift
  /usr/bin/time -v "$demo" --headless --out "$work/$name" "$@" 2>"$work/$name.time" >/dev/null
  local wall rss virt
  wall=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$work/$name.time" |
    awk -F: '{ s = 0; for (i = 1; i <= NF; i++) s = s * 60 + $i; print s }')
  rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/$name.time")
  virt=$(sed -n 's/.*virtual time \([0-9.]*\) s.*/\1/p' "$work/$name.time")
  awk -v n="$name" -v v="$virt" -v w="$wall" -v r="$rss" -v f="$(stat -c %s "$work/$name/demo.gif")" 'BEGIN {
    printf "%-14s %8.2f virtual s in %6.2f host s: %8.1f virtual s per host s, peak RSS %6.1f MiB, demo.gif %.1f MiB\n",
      n, v, w, (w > 0 ? v / w : 0), r / 1024, f / 1048576 }'
}
measure default
measure long --mouse "$work/long.mouse" --timeout 700
