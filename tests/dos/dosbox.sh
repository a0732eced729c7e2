#!/usr/bin/env bash
# Runs one DOS test program in DOSBox and on the virtual PC and compares
# what the two machines give.
#
#   dosbox.sh dump      WORK PROGRAM COM [--font FILE] [--allow SECTION[@BYTE]]...
#   dosbox.sh picture   WORK PROGRAM COM
#   dosbox.sh mouselive WORK MOUSELIV.COM   (mouselive.sh)
#   dosbox.sh clicks    WORK CLICKS.COM     (clicks.sh)
#   dosbox.sh demo      WORK DEMO.COM       (demolive.sh)
#   dosbox.sh retrace   WORK RETRACE.COM    (retrace.sh)
#   dosbox.sh views     WORK VIEWS.COM      (views.sh dosbox)
#
# dump: the program's standard output, byte for byte (dos-dump-diff);
# --font is the virtual PC's BIOS font for this run. picture: the DOSBox
# window, brought back by DOSBox's whole factors (to 320x240 in the planar
# mode), must come to show the frame the virtual PC shows when the program
# ends, pixel for pixel, within 60 s (await.sh), while the program holds it.
# Tools come from the environment: DOS_PC_RUN, DOS_DUMP_DIFF, DOSBOX_RUN.
# Exit status 77 (skipped) when DOSBox is not installed.
set -euo pipefail

mode=${1:?mode}
case $mode in
  # the live tests have scripts of their own
  mouselive) shift; exec bash "$(dirname "$0")/mouselive.sh" "$@" ;;
  clicks) shift; exec bash "$(dirname "$0")/clicks.sh" "$@" ;;
  demo) shift; exec bash "$(dirname "$0")/demolive.sh" "$@" ;;
  retrace) shift; exec bash "$(dirname "$0")/retrace.sh" "$@" ;;
  views) shift; exec bash "$(dirname "$0")/views.sh" dosbox "$@" ;;
  await)
    # run by tools/dosbox/run.sh (--at) with DISPLAY and WINDOW for picture:
    # the window must come to show the virtual PC's frame
    shots=${2:?work folder}
    source "$(dirname "$0")/await.sh"
    await_frame window "$shots/pc.png" 60
    exit 0
    ;;
esac
work=${2:?work folder}; program=${3:?program}; com=${4:?COM file}
shift 4

source "$(dirname "$0")/prepare.sh"
need_pc dosbox "Debian package dosbox"
need_com "$com"
fresh_work "$work"

case $mode in
dump)
  font="" allow=()
  while [ $# -gt 0 ]; do
    case $1 in
      --font) font=$2; shift 2 ;;
      --allow) allow+=(--allow "$2"); shift 2 ;;
      *) echo "dosbox.sh: unexpected argument $1" >&2; exit 2 ;;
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
  compare_dumps DOSBox "in DOSBox" "$work/pc.bin" $pc_status "$work/c/OUT.BIN" $dos_status "${allow[@]}"
  ;;
picture)
  [ $# -eq 0 ] || { echo "dosbox.sh: unexpected argument $1" >&2; exit 2; }
  "$DOS_PC_RUN" "$program" "$work/pc.bin" --frame "$work/pc.png"
  read -r fw fh < <(identify -format '%w %h\n' "$work/pc.png")
  status=0
  "$DOSBOX_RUN" --quiet --x11 --dir "$work/c" --timeout 120 \
    --at "0:bash '$0' await '$work'" "$com" || status=$?
  if [ "$status" -ne 0 ]; then
    echo "FAIL: the program ended with status $status in DOSBox (run.sh's 125: the window never showed the frame)"
    exit 1
  fi
  echo "PASS: the DOSBox window showed the virtual PC's frame ($work/pc.png), all $((fw * fh)) pixels"
  ;;
*)
  echo "dosbox.sh: unknown mode $mode" >&2
  exit 2
  ;;
esac
