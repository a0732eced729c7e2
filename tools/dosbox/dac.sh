#!/usr/bin/env bash
# How DOSBox turns the DAC's 6-bit levels into 8-bit colours: runs
# DACPROBE.COM (every level of grey, red, green and blue side by side)
# under Xvfb, photographs the window and takes DOSBox's own capture, and
# checks every level of both pictures against 8-bit = (v << 2) | (v >> 4),
# the top two bits of v repeated in the low bits.
#
#   tools/dosbox/dac.sh build/dos/modex/DACPROBE.COM
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
probe=${1:?usage: dac.sh DACPROBE.COM}
work=$(mktemp -d /tmp/dosbox-dac.XXXXXX)
"$here/run.sh" --quiet --x11 --dir "$work/c" --shot "2.0:$work/window.png" --capture 2.1 "$probe"
status=0
for picture in "$work/window.png" "$work"/c/capture/*.png; do
  # the middle of each 5-pixel column, in the middle row of each band
  for band in 0 1 2 3; do
    convert "$picture" -crop "320x1+0+$((60 * band + 30))" -depth 8 txt:- |
      awk -v band=$band -v name="$(basename "$picture")" -F'[(),: ]+' '
        NR > 1 && $1 % 5 == 2 {
          v = ($1 - 2) / 5; e = v * 4 + int(v / 16)
          want[0] = band == 0 || band == 1 ? e : 0
          want[1] = band == 0 || band == 2 ? e : 0
          want[2] = band == 0 || band == 3 ? e : 0
          if ($3 != want[0] || $4 != want[1] || $5 != want[2]) {
            printf "%s: band %d level %d is (%d,%d,%d), not (%d,%d,%d)\n", name, band, v, $3, $4, $5, want[0], want[1], want[2]
            bad++
          }
          n++
        }
        END { if (n != 64) { printf "%s: band %d: %d levels found\n", name, band, n; bad++ } exit bad > 0 }' || status=1
  done
done
if [ $status -eq 0 ]; then
  echo "DOSBox shows DAC level v (0..63) as 8-bit (v << 2) | (v >> 4) in all 256 entries, in the window and in its capture"
fi
rm -rf "$work"
exit $status
