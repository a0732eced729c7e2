#!/usr/bin/env bash
# dodge headless for 1, 10 and 20 virtual minutes, steered left and right
# by its keys (a turn every 0.7 s), Escape at the end: the peak resident
# size of each run (/usr/bin/time -v), which stays flat with the run's
# length: the pictures go to the GIF and the speaker to the WAV as the run
# goes, and what they are made from is not kept.
#   bench/dodge-memory.sh [BUILD_DIR]      (default: build in the source tree)
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$src/build}
dodge=$build/examples/dodge
[ -x "$dodge" ] || { echo "dodge-memory.sh: no $dodge; build it first (cmake --build $build --target dodge)" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "dodge-memory.sh: /usr/bin/time is missing (Debian package time)" >&2; exit 2; }
work=$(mktemp -d /tmp/modex-dodge-memory.XXXXXX)
trap 'rm -rf "$work"' EXIT

for minutes in 1 10 20; do
  awk -v end=$((minutes * 60)) 'BEGIN {
    for (t = 0.5; t + 0.7 < end; t += 0.7) {
      key = (int(t / 0.7) % 2) ? "Left" : "Right"
      printf "%.1f keydown %s\n%.1f keyup %s\n", t, key, t + 0.6, key
    }
    printf "%d keydown Escape\n%d.2 keyup Escape\n", end, end
  }' > "$work/$minutes.script"
  t0=$(date +%s%N)
  /usr/bin/time -v "$dodge" --headless --out "$work/$minutes" --script "$work/$minutes.script" \
    >/dev/null 2>"$work/$minutes.time" || { cat "$work/$minutes.time" >&2; exit 1; }
  t1=$(date +%s%N)
  rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/$minutes.time")
  virt=$(sed -n 's/.*virtual time \([0-9.]*\) s.*/\1/p' "$work/$minutes.time")
  wav=$(stat -c %s "$work/$minutes/dodge.wav" 2>/dev/null || echo 0)
  awk -v m="$minutes" -v v="$virt" -v r="$rss" -v w="$wav" -v h="$(( (t1 - t0) / 1000000 ))" 'BEGIN {
    printf "dodge %2d min: %8.2f virtual s in %6.1f host s, peak RSS %6.1f MiB, dodge.wav %6.1f MiB\n",
      m, v, h / 1000, r / 1024, w / 1048576 }'
done
