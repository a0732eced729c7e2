#!/usr/bin/env bash
# The whole demonstration program headless on the virtual PC: how many
# virtual seconds it runs per host second, and its peak memory
# (/usr/bin/time -v), for the default mouse script and for a long script
# (the pointer moving every 50 ms for ten virtual minutes), whose peak
# must stay near the short one's: the trace is off and the GIF is written
# frame by frame. Then what the contract checker (on by default) and the
# trace file cost: each run again with --no-check and with --trace, the
# best of three host times each, and the checker's share of a default run.
#   bench/demo-run.sh [BUILD_DIR]      (default: build in the source tree)
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$src/build}
demo=$build/modex-demo
[ -x "$demo" ] || { echo "demo-run.sh: no $demo; build it first (cmake --build $build --target modex-demo)" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "demo-run.sh: /usr/bin/time is missing (Debian package time)" >&2; exit 2; }
work=$(mktemp -d /tmp/modex-demo-run.XXXXXX)
trap 'rm -rf "$work"' EXIT

"$(dirname "$0")/long-mouse.sh" > "$work/long.mouse"

declare -A host_s
measure() {  # name, then modex-demo's options; the best of $runs host times
  local name=$1; shift
  local wall="" w k t0 t1
  for ((k = 0; k < ${runs:-1}; k++)); do
    t0=$(date +%s%N)
    /usr/bin/time -v "$demo" --headless --out "$work/$name" "$@" 2>"$work/$name.time" >/dev/null
    t1=$(date +%s%N)
    w=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.4f", (b - a) / 1e9 }')
    if [ -z "$wall" ] || awk -v a="$w" -v b="$wall" 'BEGIN { exit !(a < b) }'; then wall=$w; fi
  done
  host_s[$name]=$wall
  local rss virt
  rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/$name.time")
  virt=$(sed -n 's/.*virtual time \([0-9.]*\) s.*/\1/p' "$work/$name.time")
  awk -v n="$name" -v v="$virt" -v w="$wall" -v r="$rss" -v f="$(stat -c %s "$work/$name/demo.gif")" 'BEGIN {
    printf "%-17s %8.2f virtual s in %7.3f host s: %8.1f virtual s per host s, peak RSS %6.1f MiB, demo.gif %.1f MiB\n",
      n, v, w, (w > 0 ? v / w : 0), r / 1024, f / 1048576 }'
}
measure default
measure long --mouse "$work/long.mouse" --timeout 700

runs=9
measure default-checked
measure default-unchecked --no-check
measure default-traced --trace "$work/trace.txt"
runs=3
measure long-checked --mouse "$work/long.mouse" --timeout 700
measure long-unchecked --mouse "$work/long.mouse" --timeout 700 --no-check
echo "trace of the default run: $(wc -l <"$work/trace.txt") lines, $(( $(stat -c %s "$work/trace.txt") / 1048576 )) MiB"
awk -v c="${host_s[default-checked]}" -v u="${host_s[default-unchecked]}" -v t="${host_s[default-traced]}" \
    -v lc="${host_s[long-checked]}" -v lu="${host_s[long-unchecked]}" 'BEGIN {
  printf "the checker, default run: %.3f host s against %.3f without it: %+.1f %%\n", c, u, (u > 0 ? 100 * (c - u) / u : 0)
  printf "the checker, long run: %.3f host s against %.3f without it: %+.1f %%\n", lc, lu, (lu > 0 ? 100 * (lc - lu) / lu : 0)
  printf "the trace file, default run: %.3f host s against %.3f: %.1f times\n", t, c, (c > 0 ? t / c : 0) }'
