#!/usr/bin/env bash
# The benchmarks' long run of the demo, as a mouse script on standard
# output: ten virtual minutes of the pointer moving every 50 ms, the
# right button at 600 s ending it.
#
#   bench/long-mouse.sh > long.mouse
set -euo pipefail
awk 'BEGIN {
  print "4.2 move 60 60"
  for (t = 4.25; t < 600; t += 0.05) printf "%.2f move %d %d\n", t, 20 + (t * 37) % 280, 20 + (t * 23) % 200
  print "600 press right"
}'
