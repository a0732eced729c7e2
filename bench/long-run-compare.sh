#!/usr/bin/env bash
# Two builds of modex-demo on the same long headless run, alternately, in
# one go: ten virtual minutes of pointer motion (a move every 50 ms, the
# script of bench/demo-run.sh), RUNS times each. Prints each one's median
# host time and virtual seconds per host second, their ratio, and whether
# the two runs' pictures and GIF are byte-identical.
#   bench/long-run-compare.sh BEFORE/modex-demo AFTER/modex-demo [RUNS]
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: bench/long-run-compare.sh BEFORE AFTER [RUNS]" >&2; exit 2; }
before=$1 after=$2 runs=${3:-11}
for b in "$before" "$after"; do [ -x "$b" ] || { echo "long-run-compare.sh: no program $b" >&2; exit 2; }; done
work=$(mktemp -d "${TMPDIR:-/tmp}/modex-long-run.XXXXXX")
trap 'rm -rf "$work"' EXIT
"$(dirname "$0")/long-mouse.sh" > "$work/long.mouse"
for ((k = 0; k < runs; k++)); do
  for which in before after; do
    t0=$(date +%s%N)
    "${!which}" --headless --mouse "$work/long.mouse" --timeout 700 --out "$work/$which" 2>/dev/null
    t1=$(date +%s%N)
    echo "$which $((t1 - t0))" >> "$work/times"
  done
done
median() { grep "^$1 " "$work/times" | awk '{print $2}' | sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }
b=$(median before) a=$(median after)
awk -v b="$b" -v a="$a" -v n="$runs" 'BEGIN {
  printf "before: median of %d %.3f host s, %.0f virtual s per host s\n", n, b / 1e9, 600 / (b / 1e9)
  printf "after:  median of %d %.3f host s, %.0f virtual s per host s\n", n, a / 1e9, 600 / (a / 1e9)
  printf "ratio long-run-after-vs-before %.2f\n", b / a }'
same=1
for f in demo.gif final.png; do cmp -s "$work/before/$f" "$work/after/$f" || same=0; done
[ $same -eq 1 ] && echo "pictures and GIF byte-identical" || echo "pictures or GIF differ"
