#!/usr/bin/env bash
# dodge headless for 1, 10 and 20 virtual minutes, steered left and right
# by its keys (the script of bench/dodge-memory.sh), with one or two builds
# side by side, alternately, in one go: each run's virtual seconds per host
# second (the best of RUNS), then the one-minute run with --trace against
# the same without it, and the trace's bytes per virtual second.
#   bench/dodge-run.sh BUILD_DIR [BEFORE_BUILD_DIR] [RUNS]
set -euo pipefail
after=$1 before=${2:-} runs=${3:-3}
builds=("$after")
[ -n "$before" ] && builds=("$before" "$after")
for b in "${builds[@]}"; do
  [ -x "$b/examples/dodge" ] || { echo "dodge-run.sh: no $b/examples/dodge; build it first" >&2; exit 2; }
done
work=$(mktemp -d /tmp/modex-dodge-run.XXXXXX)
trap 'rm -rf "$work"' EXIT

script() {  # minutes
  awk -v end=$(($1 * 60)) 'BEGIN {
    for (t = 0.5; t + 0.7 < end; t += 0.7) {
      key = (int(t / 0.7) % 2) ? "Left" : "Right"
      printf "%.1f keydown %s\n%.1f keyup %s\n", t, key, t + 0.6, key
    }
    printf "%d keydown Escape\n%d.2 keyup Escape\n", end, end
  }'
}
best() {  # host seconds of the best of $runs runs of the command
  local best="" t0 t1 t
  for ((k = 0; k < runs; k++)); do
    t0=$(date +%s%N)
    "$@" >/dev/null 2>&1 || { echo "dodge-run.sh: failed: $*" >&2; exit 1; }
    t1=$(date +%s%N)
    t=$((t1 - t0))
    if [ -z "$best" ] || [ "$t" -lt "$best" ]; then best=$t; fi
  done
  awk -v t="$best" 'BEGIN { printf "%.4f", t / 1e9 }'
}
for minutes in 1 10 20; do
  script "$minutes" > "$work/$minutes.script"
  for b in "${builds[@]}"; do
    h=$(best "$b/examples/dodge" --headless --out "$work/out" --script "$work/$minutes.script")
    awk -v b="$b" -v m="$minutes" -v h="$h" 'BEGIN {
      printf "%-40s dodge %2d min: %8.3f host s, %7.0f virtual s per host s\n", b, m, h, m * 60 / h }'
  done
done
for b in "${builds[@]}"; do
  plain=$(best "$b/examples/dodge" --headless --out "$work/out" --script "$work/1.script")
  traced=$(best "$b/examples/dodge" --headless --out "$work/out" --script "$work/1.script" --trace "$work/trace")
  awk -v b="$b" -v p="$plain" -v t="$traced" -v s="$(stat -c %s "$work/trace")" 'BEGIN {
    printf "%-40s dodge 1 min --trace: %.3f host s against %.3f: %.2f times; %.2f MB a virtual second\n",
      b, t, p, t / p, s / 60 / 1e6 }'
done
