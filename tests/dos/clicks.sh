#!/usr/bin/env bash
# CLICKS.COM in DOSBox under Xvfb, clicked by xdotool three times with the
# left button and once with the right, once its window shows the program's
# ready frame; its counts must be the virtual PC's for the same clicks
# (dos-pc-run --clicks 3,1), byte for byte.
#
#   clicks.sh WORK COM
#
# Tools come from the environment: DOSBOX_RUN, DOS_PC_RUN, DOS_DUMP_DIFF.
# Exit status 77 (skipped) when DOSBox is not installed.
set -euo pipefail

if [ "${1:-}" = drive ]; then
  # run by tools/dosbox/run.sh (--at) with DISPLAY and WINDOW set
  work=${2:?work folder}
  # shellcheck disable=SC2034  # where await.sh puts its pictures
  shots=$work
  source "$(dirname "$0")/await.sh"
  await_frame ready "$work/ready.png" 60
  xdotool mousemove --window "$WINDOW" 100 100
  xdotool click --repeat 3 --delay 150 1
  xdotool click 3
  exit 0
fi

work=${1:?work folder}; com=${2:?COM file}
source "$(dirname "$0")/prepare.sh"
need_pc dosbox "Debian package dosbox"
need_com "$com"
fresh_work "$work"

pc_status=0
"$DOS_PC_RUN" clicks "$work/pc.bin" --clicks 3,1 --frame-at 0.5:"$work/ready.png" || pc_status=$?
status=0
"$DOSBOX_RUN" --quiet --x11 --dir "$work/c" --stdout OUT.BIN --timeout 120 \
  --at "0:bash '$0' drive '$work'" "$com" || status=$?
compare_dumps DOSBox "in DOSBox (run.sh's 125: the window never showed the ready frame)" \
  "$work/pc.bin" $pc_status "$work/c/OUT.BIN" $status
