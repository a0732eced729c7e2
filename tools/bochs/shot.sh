#!/usr/bin/env bash
# The picture Bochs's window shows now, without its tool bar (32 rows at
# the top) and status bar (18 rows at the bottom), as a 24-bit PNG: the
# emulated screen as Bochs's X display draws it (the planar mode and mode
# 0x13 at 640x480, each pixel doubled; text mode at 720x400).
#
#   tools/bochs/shot.sh WINDOW FILE
#
# WINDOW is the X window's id (tools/bochs/run.sh gives it to the commands
# it runs, with DISPLAY). The screenshot has 20 s to arrive; exit status 1
# when it does not, or when the window is too small to hold a screen.
set -euo pipefail
window=${1:?usage: shot.sh WINDOW FILE}; file=${2:?usage: shot.sh WINDOW FILE}
toolbar=32 statusbar=18
part=$file.part.png
trap 'rm -f "$part"' EXIT
if ! err=$(timeout 20 import -window "$window" "$part" 2>&1); then
  echo "shot.sh: no screenshot of window $window within 20 s: $err" >&2
  exit 1
fi
read -r w h < <(identify -format '%w %h\n' "$part")
if [ "$h" -le $((toolbar + statusbar)) ]; then
  echo "shot.sh: window $window is ${w}x${h}, too small for a screen below its tool bar" >&2
  exit 1
fi
convert "$part" -crop "${w}x$((h - toolbar - statusbar))+0+$toolbar" +repage -depth 8 "PNG24:$part"
mv "$part" "$file"
