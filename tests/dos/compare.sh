#!/usr/bin/env bash
# Runs one DOS test program in DOSBox and on the virtual PC and compares
# what the two machines give.
#
#   compare.sh dump      WORK PROGRAM COM [--font FILE] [--allow SECTION[@BYTE]]...
#   compare.sh picture   WORK PROGRAM COM
#   compare.sh mouselive WORK MOUSELIV.COM   (mouselive.sh)
#   compare.sh demo      WORK DEMO.COM       (demolive.sh)
#   compare.sh retrace   WORK RETRACE.COM    (retrace.sh)
#   compare.sh views     WORK VIEWS.COM      (views.sh dosbox)
#
# dump: the program's standard output, byte for byte (dos-dump-diff);
# --font is the virtual PC's BIOS font for this run. picture: screenshots
# of the DOSBox window the given numbers of seconds after it opens, scaled
# back by DOSBox's whole factors (to 320x240 in the planar mode), against
# the frame the virtual PC shows when the program ends, pixel for pixel;
# one of them must match.
# Tools come from the environment: DOS_PC_RUN, DOS_DUMP_DIFF, DOSBOX_RUN.
# Exit status 77 (skipped) when DOSBox is not installed.
set -euo pipefail

mode=${1:?mode}
# the live tests have scripts of their own
case $mode in
  mouselive) shift; exec bash "$(dirname "$0")/mouselive.sh" "$@" ;;
  demo) shift; exec bash "$(dirname "$0")/demolive.sh" "$@" ;;
  retrace) shift; exec bash "$(dirname "$0")/retrace.sh" "$@" ;;
  views) shift; exec bash "$(dirname "$0")/views.sh" dosbox "$@" ;;
esac
work=${2:?work folder}; program=${3:?program}; com=${4:?COM file}
shift 4

if ! command -v dosbox >/dev/null; then
  echo "SKIPPED: dosbox is not installed (Debian package dosbox; ./test.sh installs it)"
  exit 77
fi
if [ ! -f "$com" ]; then
  echo "FAIL: $com is missing: build the DOS programs first (cmake --build <build> --target dos)"
  exit 1
fi

rm -rf "$work"
mkdir -p "$work"

case $mode in
dump)
  font= allow=()
  while [ $# -gt 0 ]; do
    case $1 in
      --font) font=$2; shift 2 ;;
      --allow) allow+=(--allow "$2"); shift 2 ;;
      *) echo "compare.sh: unexpected argument $1" >&2; exit 2 ;;
    esac
  done
  if [ -n "$font" ] && [ ! -f "$font" ]; then
    echo "FAIL: font $font is missing"
    exit 1
  fi
  # A program that checks something itself reports a failure by its exit
  # status; the dumps are compared all the same.
  pc_status=0 dos_status=0
  MODEX_FONT=${font:-${MODEX_FONT:-}} "$DOS_PC_RUN" "$program" "$work/pc.bin" || pc_status=$?
  "$DOSBOX_RUN" --quiet --dir "$work/c" --stdout OUT.BIN --timeout 120 "$com" || dos_status=$?
  echo "dumps: virtual PC $work/pc.bin, DOSBox $work/c/OUT.BIN"
  diff_status=0
  "$DOS_DUMP_DIFF" "$work/pc.bin" "$work/c/OUT.BIN" "${allow[@]}" || diff_status=$?
  if [ $pc_status -ne 0 ] || [ $dos_status -ne 0 ]; then
    echo "FAIL: the program ended with status $pc_status on the virtual PC, $dos_status in DOSBox"
    exit 1
  fi
  exit $diff_status
  ;;
picture)
  [ $# -ge 1 ] || { echo "compare.sh: picture needs the moments of the screenshots" >&2; exit 2; }
  "$DOS_PC_RUN" "$program" "$work/pc.bin" --frame "$work/pc.png"
  read -r fw fh < <(identify -format '%w %h\n' "$work/pc.png")
  # Several moments, since a loaded machine emulates more slowly and the
  # picture is finished later: it must show, exactly, in one of them.
  # A DOSBox that cannot reach its X server shows no window; the run is
  # then tried again.
  for attempt in 1 2 3; do
    rm -f "$work"/window-*.png
    shots=()
    for at in "$@"; do shots+=(--shot "$at:$work/window-$at.png"); done
    status=0
    "$DOSBOX_RUN" --quiet --x11 --dir "$work/c" "${shots[@]}" --timeout 120 "$com" || status=$?
    compgen -G "$work/window-*.png" >/dev/null && break
    echo "attempt $attempt: no screenshot of the DOSBox window (run.sh status $status)"
  done
  if [ "$status" -ne 0 ]; then
    echo "FAIL: the program ended with status $status in DOSBox"
    exit 1
  fi
  echo "virtual PC: $work/pc.png (${fw}x${fh})"
  for at in "$@"; do
    window=$work/window-$at.png
    [ -f "$window" ] || { echo "  at $at s: no screenshot (DOSBox had ended)"; continue; }
    # DOSBox's window is the displayed picture times a whole factor in
    # each direction (its scaler's; rows of fewer than 240 are repeated):
    # brought back to the picture's size (320x240 in the planar mode)
    read -r ww wh < <(identify -format '%w %h\n' "$window")
    if [ $((ww % fw)) -ne 0 ] || [ $((wh % fh)) -ne 0 ]; then
      echo "  at $at s: the DOSBox window is ${ww}x${wh}, not whole multiples of the frame's width and height"
      continue
    fi
    scaled=$work/dosbox-$at.png
    convert "$window" -sample "${fw}x${fh}!" -depth 8 "PNG24:$scaled"
    # compare exits 1 when the pictures differ; its count goes to stderr
    differing=$(compare -metric AE "$work/pc.png" "$scaled" "$work/difference-$at.png" 2>&1 || true)
    if [ "$differing" = 0 ]; then
      echo "  at $at s: the DOSBox window (${ww}x${wh}) shows the virtual PC's frame, all $((fw * fh)) pixels"
      exit 0
    fi
    echo "  at $at s: $differing of $((fw * fh)) pixels differ: $scaled, $work/difference-$at.png"
  done
  echo "FAIL: no screenshot shows the virtual PC's frame"
  exit 1
  ;;
*)
  echo "compare.sh: unknown mode $mode" >&2
  exit 2
  ;;
esac
