#!/usr/bin/env bash
# VIEWS.COM on another PC and on the virtual PC: its dump (the bitmap,
# copy, stored-sprite and palette routines' results, all four planes, the
# DAC) byte for byte, and the three pictures it holds for four seconds
# each (a flipped page, a moved and panned view, a split screen), each of
# which must appear, pixel for pixel: in DOSBox's window, photographed
# until it shows each in turn (await.sh, deadlines of 30 s for the first
# and 10 s for each next); on QEMU in one of the screendumps taken once a
# second; on Bochs in the screenshot taken once the program has written
# "@showing NAME", half a second of its time into the hold, with Bochs
# stopped (SIGSTOP) while it is taken.
#
#   views.sh dosbox WORK VIEWS.COM
#   views.sh qemu   WORK VIEWS.COM
#   views.sh bochs  WORK VIEWS.COM
#
# On the virtual PC the pictures are taken at 2, 6 and 10 s of virtual
# time, inside the three holds (the drawing before them takes about 0.3 s).
# QEMU's standard VGA ignores the pixel panning in the 256-colour mode: its
# pictures are compared with the virtual PC's shown without it, which QEMU
# can judge (the start address and the split). Bochs ignores the panning
# too and shows the split screen elsewhere and from another offset: only
# the flipped page and the moved view are compared, shown without the
# panning. Tools come from the environment: DOS_PC_RUN, DOS_DUMP_DIFF,
# DOSBOX_RUN, QEMU_RUN or BOCHS_RUN. Exit status 77 (skipped) when the PC
# is not installed.
set -euo pipefail

if [ "${1:-}" = await ]; then
  # run by tools/dosbox/run.sh (--at) with DISPLAY and WINDOW: the DOSBox
  # window must come to show each picture in turn, while the program holds
  # it for four seconds
  shots=${2:?work folder}
  source "$(dirname "$0")/await.sh"
  await_frame window-flipped "$shots/pc-flipped.png" 30
  echo "  flipped: the DOSBox window shows the virtual PC's picture, all 76800 pixels"
  await_frame window-panned "$shots/pc-panned.png" 10
  echo "  panned: the DOSBox window shows the virtual PC's picture, all 76800 pixels"
  await_frame window-split "$shots/pc-split.png" 10
  echo "  split: the DOSBox window shows the virtual PC's picture, all 76800 pixels"
  exit 0
fi
if [ "${1:-}" = shoot ]; then
  # run by tools/bochs/run.sh (--on) with BOCHS_PID and BOCHS_SHOT: Bochs
  # held at an instruction while its window is photographed
  file=${2:?screenshot file}
  kill -STOP "$BOCHS_PID"
  trap 'kill -CONT "$BOCHS_PID"' EXIT
  $BOCHS_SHOT "$file"
  exit 0
fi

machine=${1:?dosbox, qemu or bochs}; work=${2:?work folder}; com=${3:?VIEWS.COM}
case $machine in
dosbox) need=dosbox packages="Debian package dosbox"; pc_options=(--dac dosbox) ;;
qemu) need=${QEMU:-qemu-system-i386} packages="Debian package qemu-system-x86"; pc_options=(--dac qemu --unpanned --no-mouse) ;;
bochs) need=bochs packages="Debian packages bochs, bochs-x, bochsbios, vgabios"; pc_options=(--dac bochs --unpanned --no-mouse) ;;
*) echo "views.sh: unknown PC $machine" >&2; exit 2 ;;
esac
source "$(dirname "$0")/prepare.sh"
need_pc "$need" "$packages"
need_com "$com"
fresh_work "$work"

phases=(flipped panned split)
frames=()
for i in 0 1 2; do frames+=(--frame-at "$((2 + 4 * i)):$work/pc-${phases[$i]}.png"); done
pc_status=0
"$DOS_PC_RUN" views "$work/pc.bin" "${frames[@]}" "${pc_options[@]}" || pc_status=$?

seconds=(2 3 4 5 6 7 8 9 10 11 12 13 14 15 16)
status=0
if [ "$machine" = dosbox ]; then
  "$DOSBOX_RUN" --quiet --x11 --dir "$work/c" --stdout OUT.BIN --timeout 120 \
    --at "0:bash '$0' await '$work'" "$com" || status=$?
  other=$work/c/OUT.BIN
elif [ "$machine" = bochs ]; then
  ons=()
  for phase in flipped panned; do ons+=(--on "@showing $phase:bash '$0' shoot '$work/bochs-$phase.png'"); done
  "$BOCHS_RUN" --quiet --dir "$work/bochs" --stdout "$work/bochs.bin" "${ons[@]}" --timeout 120 "$com" || status=$?
  other=$work/bochs.bin
else
  shots=()
  for at in "${seconds[@]}"; do shots+=(--shot "$at:$work/shot-$at.png"); done
  "$QEMU_RUN" --quiet --dir "$work/qemu" --stdout "$work/qemu.bin" "${shots[@]}" --timeout 120 "$com" || status=$?
  other=$work/qemu.bin
fi
if [ "$pc_status" -ne 0 ] || [ "$status" -ne 0 ]; then
  echo "FAIL: VIEWS.COM ended with status $pc_status on the virtual PC, $status on $machine"
  exit 1
fi

failed=0
"$DOS_DUMP_DIFF" "$work/pc.bin" "$other" || failed=1

# On DOSBox the pictures were seen while it ran (run.sh's 125 otherwise).
[ "$machine" = dosbox ] && exit $failed
if [ "$machine" = bochs ]; then
  for phase in flipped panned; do
    shot=$work/bochs-$phase.png
    if [ ! -f "$shot" ]; then
      echo "FAIL: $phase: no screenshot $shot (the program's \"@showing $phase\" did not come)"
      failed=1
      continue
    fi
    read -r w h < <(identify -format '%w %h\n' "$shot")
    if [ "$w" != 640 ] || [ "$h" != 480 ]; then
      echo "FAIL: $phase: Bochs shows ${w}x$h, not 640x480 ($shot)"
      failed=1
      continue
    fi
    # each pixel a 2x2 block of one colour
    convert "$shot" -sample '320x240!' -depth 8 "PNG24:$work/small-$phase.png"
    convert "$work/small-$phase.png" -sample '640x480!' -depth 8 "PNG24:$work/doubled-$phase.png"
    undoubled=$(compare -metric AE "$shot" "$work/doubled-$phase.png" null: 2>&1 || true)
    count=$(compare -metric AE "$work/pc-$phase.png" "$work/small-$phase.png" "$work/difference-$phase.png" 2>&1 || true)
    if [ "$count" = 0 ] && [ "$undoubled" = 0 ]; then
      echo "$phase: Bochs's screen shows the virtual PC's picture, all 76800 pixels"
    else
      echo "FAIL: $phase: $count of 76800 pixels differ from $work/pc-$phase.png ($work/small-$phase.png, $work/difference-$phase.png), $undoubled not in 2x2 blocks"
      failed=1
    fi
  done
  exit $failed
fi
for phase in "${phases[@]}"; do
  found=
  for at in "${seconds[@]}"; do
    shot=$work/shot-$at.png
    [ -f "$shot" ] || continue
    # the screendump is the picture times a whole factor
    read -r w h < <(identify -format '%w %h\n' "$shot")
    if [ $((w % 320)) -ne 0 ] || [ $((h % 240)) -ne 0 ]; then
      continue
    fi
    convert "$shot" -sample '320x240!' -depth 8 "PNG24:$work/small-$at.png"
    if [ "$(compare -metric AE "$work/pc-$phase.png" "$work/small-$at.png" null: 2>&1 || true)" = 0 ]; then
      found=$at
      break
    fi
  done
  if [ -n "$found" ]; then
    echo "$phase: the screendump at $found s shows the virtual PC's picture, all 76800 pixels"
  else
    echo "FAIL: $phase: no screendump shows the virtual PC's picture $work/pc-$phase.png"
    failed=1
  fi
done
exit $failed
