#!/usr/bin/env bash
# RETRACE.COM in DOSBox and on the virtual PC: the vertical retraces each
# counts in 91 timer ticks, in the planar mode and in mode 0x13, must agree
# within 2, and each count must have taken 91 ticks.
#
#   retrace.sh WORK COM
#
# Tools come from the environment: DOS_PC_RUN, DOSBOX_RUN. Exit status 77
# (skipped) when DOSBox is not installed.
set -euo pipefail

work=${1:?work folder}; com=${2:?COM file}
tolerance=2

source "$(dirname "$0")/prepare.sh"
need_pc dosbox "Debian package dosbox"
need_com "$com"
fresh_work "$work"
"$DOS_PC_RUN" retrace "$work/pc.txt"
"$DOSBOX_RUN" --quiet --dir "$work/c" --stdout OUT.TXT --timeout 120 "$com"
tr -d '\r' <"$work/c/OUT.TXT" >"$work/dosbox.txt"
tr -d '\r' <"$work/pc.txt" >"$work/pc-lf.txt"
echo "virtual PC:"; sed 's/^/  /' "$work/pc-lf.txt"
echo "DOSBox:"; sed 's/^/  /' "$work/dosbox.txt"

status=0
for mode in planar mode13; do
  read -r _ pc pc_ticks < <(grep "^$mode " "$work/pc-lf.txt") || { echo "FAIL: no $mode line from the virtual PC"; exit 1; }
  read -r _ dos dos_ticks < <(grep "^$mode " "$work/dosbox.txt") || { echo "FAIL: no $mode line from DOSBox"; exit 1; }
  for t in "$pc_ticks" "$dos_ticks"; do
    if [ "$t" != 91 ]; then echo "FAIL: $mode counted over $t ticks, not 91"; status=1; fi
  done
  diff=$((pc - dos))
  if [ ${diff#-} -gt $tolerance ]; then
    echo "FAIL: $mode: $pc retraces on the virtual PC, $dos in DOSBox (more than $tolerance apart)"
    status=1
  else
    echo "ok: $mode: $pc retraces on the virtual PC, $dos in DOSBox"
  fi
done
exit $status
