#!/usr/bin/env bash
# Runs one DOS test program on QEMU's PC (tools/qemu/run.sh: SeaBIOS,
# SeaVGABIOS, no DOS, no mouse driver) and on the virtual PC, and compares
# what the two machines give.
#
#   qemu.sh dump    WORK PROGRAM COM [--font FILE] [--no-mouse] [--allow SECTION[@BYTE]]...
#   qemu.sh picture WORK PROGRAM COM SECONDS...
#   qemu.sh demo    WORK DEMO.COM
#   qemu.sh views   WORK VIEWS.COM   (views.sh qemu)
#
# dump: the program's standard output, byte for byte (dos-dump-diff), and
# its exit status, which must be 0 on both; --font is the virtual PC's BIOS
# font, --no-mouse runs the virtual PC without a driver as QEMU is.
# picture: screendumps the given numbers of seconds after QEMU starts; each
# must be the displayed frame doubled in both directions, and one of them,
# brought back to 320x240, must equal the frame the virtual PC shows when
# the program ends, with QEMU's DAC widening, pixel for pixel.
# demo: DEMO.COM on the path of a PC without a mouse driver: standard output
# exactly the message, exit status 0, the screen left in text mode (720x400,
# blank but for the cursor's cell), and during the fade one screendump that
# shows the virtual PC's last planar frame of the demo (run with --no-mouse)
# everywhere but in the fading square and the
# three lines drawn after the fade, the square in one grey.
# Tools come from the environment: DOS_PC_RUN, DOS_DUMP_DIFF, QEMU_RUN,
# MODEX_DEMO. Exit status 77 (skipped) when QEMU is not installed.
set -euo pipefail

mode=${1:?mode}
# VIEWS.COM has a script of its own for every PC
[ "$mode" != views ] || { shift; exec bash "$(dirname "$0")/views.sh" qemu "$@"; }
work=${2:?work folder}
shift 2

source "$(dirname "$0")/prepare.sh"
need_pc "${QEMU:-qemu-system-i386}" "Debian package qemu-system-x86"
fresh_work "$work"

# QEMU's run, its status in qemu_status.
qemu_status=0
run_qemu() { "$QEMU_RUN" --quiet --dir "$work/qemu" --timeout 120 "$@" || qemu_status=$?; }

# 320x240 levels of a picture: each channel's 6-bit DAC value, which every
# widening keeps in the top bits; the given rectangles black.
levels() {
  local in=$1 out=$2; shift 2
  local draw=()
  for r in "$@"; do draw+=(-draw "rectangle $r"); done
  convert "$in" -sample '320x240!' -fill black "${draw[@]}" -fx 'floor(255 * u / 4 + 0.01) / 63' \
    -depth 8 "PNG24:$out"
}

case $mode in
dump)
  program=${1:?program}; com=${2:?COM file}; shift 2
  need_com "$com"
  font="" pc_options=() allow=()
  while [ $# -gt 0 ]; do
    case $1 in
      --font) font=$2; shift 2 ;;
      --no-mouse) pc_options+=(--no-mouse); shift ;;
      --allow) allow+=(--allow "$2"); shift 2 ;;
      *) echo "qemu.sh: unexpected argument $1" >&2; exit 2 ;;
    esac
  done
  if [ -n "$font" ] && [ ! -f "$font" ]; then
    echo "FAIL: font $font is missing"
    exit 1
  fi
  pc_status=0
  MODEX_FONT=${font:-${MODEX_FONT:-}} "$DOS_PC_RUN" "$program" "$work/pc.bin" "${pc_options[@]}" || pc_status=$?
  run_qemu --stdout "$work/qemu.bin" "$com"
  compare_dumps QEMU "on QEMU" "$work/pc.bin" $pc_status "$work/qemu.bin" $qemu_status "${allow[@]}"
  ;;
picture)
  program=${1:?program}; com=${2:?COM file}; shift 2
  [ $# -ge 1 ] || { echo "qemu.sh: picture needs the moments of the screendumps" >&2; exit 2; }
  need_com "$com"
  "$DOS_PC_RUN" "$program" "$work/pc.bin" --frame "$work/pc.png" --dac qemu
  shots=()
  for at in "$@"; do shots+=(--shot "$at:$work/screen-$at.png"); done
  run_qemu --stdout "$work/qemu.bin" "${shots[@]}" "$com"
  if [ $qemu_status -ne 0 ]; then
    echo "FAIL: the program ended with status $qemu_status on QEMU"
    exit 1
  fi
  for at in "$@"; do
    screen=$work/screen-$at.png
    [ -f "$screen" ] || { echo "  at $at s: no screendump"; continue; }
    read -r w h < <(identify -format '%w %h\n' "$screen")
    if [ "$w" != 640 ] || [ "$h" != 480 ]; then
      echo "  at $at s: QEMU shows ${w}x${h}, not the planar mode's 640x480"
      continue
    fi
    # every pixel doubled: the screen is its own half scaled back up
    frame=$work/qemu-$at.png
    convert "$screen" -sample '320x240!' -depth 8 "PNG24:$frame"
    convert "$frame" -sample '640x480!' -depth 8 "PNG24:$work/doubled-$at.png"
    undoubled=$(compare -metric AE "$screen" "$work/doubled-$at.png" null: 2>&1 || true)
    if [ "$undoubled" != 0 ]; then
      echo "  at $at s: $undoubled of 307200 pixels are not in 2x2 blocks of one colour"
      continue
    fi
    differing=$(compare -metric AE "$work/pc.png" "$frame" "$work/difference-$at.png" 2>&1 || true)
    if [ "$differing" = 0 ]; then
      echo "  at $at s: QEMU shows the virtual PC's frame, all 76800 pixels (each as 2x2)"
      exit 0
    fi
    echo "  at $at s: $differing of 76800 pixels differ: $frame, $work/difference-$at.png"
  done
  echo "FAIL: no screendump shows the virtual PC's frame ($work/pc.png)"
  exit 1
  ;;
demo)
  com=${1:?DEMO.COM}
  need_com "$com"
  expected="Mouse is not installed.  Terminating. "$'\n'
  # The virtual PC without a driver: its last planar frame.
  : > "$work/none.mouse"
  pc_status=0
  "$MODEX_DEMO" --headless --no-mouse --mouse "$work/none.mouse" --out "$work/pc" \
    > "$work/pc.out" || pc_status=$?
  # during the fade (about 0.5 to 4.3 s after QEMU starts), and the end
  moments=(1 2 3)
  shots=(--shot "end:$work/end.png")
  for at in "${moments[@]}"; do shots+=(--shot "$at:$work/fade-$at.png"); done
  run_qemu --stdout "$work/qemu.out" "${shots[@]}" "$com"

  failed=0
  if [ "$(cat "$work/qemu.out"; echo .)" != "$expected." ]; then
    echo "FAIL: QEMU's standard output ($work/qemu.out) is not exactly the message:"
    od -c "$work/qemu.out" | head -5
    failed=1
  fi
  if ! cmp -s "$work/pc.out" "$work/qemu.out"; then
    echo "FAIL: the virtual PC's standard output ($work/pc.out) differs from QEMU's"
    failed=1
  fi
  if [ $qemu_status -ne 0 ] || [ $pc_status -ne 0 ]; then
    echo "FAIL: the demo ended with status $qemu_status on QEMU, $pc_status on the virtual PC"
    failed=1
  fi

  # text mode: 80x25 cells of 9x16, all black but the cursor's cell
  if [ -f "$work/end.png" ]; then
    read -r w h < <(identify -format '%w %h\n' "$work/end.png")
    lit=$(convert "$work/end.png" -fill black -draw 'rectangle 0,0 8,15' -fill white +opaque black \
      -format '%[fx:round(mean * w * h)]' info:)
    if [ "$w" != 720 ] || [ "$h" != 400 ]; then
      echo "FAIL: the demo left ${w}x${h} on the screen, not text mode's 720x400 ($work/end.png)"
      failed=1
    elif [ "$lit" != 0 ]; then
      echo "FAIL: the text screen the demo left is not blank: $lit pixels lit ($work/end.png)"
      failed=1
    else
      echo "the end: text mode, 720x400, blank"
    fi
  else
    echo "FAIL: no screendump at the demo's end"
    failed=1
  fi

  # the drawing phase: the square (100,100)-(199,199) and the rows from 210
  # left out; right of the line the square is one grey
  if [ -f "$work/pc/final.png" ]; then
    masks=("100,100 199,199" "0,210 319,239")
    levels "$work/pc/final.png" "$work/pc-levels.png" "${masks[@]}"
    shown=
    for at in "${moments[@]}"; do
      screen=$work/fade-$at.png
      [ -f "$screen" ] || { echo "  at $at s: no screendump"; continue; }
      read -r w h < <(identify -format '%w %h\n' "$screen")
      [ "$w" = 640 ] && [ "$h" = 480 ] || { echo "  at $at s: ${w}x${h}, not the planar mode"; continue; }
      levels "$screen" "$work/qemu-levels-$at.png" "${masks[@]}"
      differing=$(compare -metric AE "$work/pc-levels.png" "$work/qemu-levels-$at.png" \
        "$work/difference-$at.png" 2>&1 || true)
      greys=$(convert "$screen" -sample '320x240!' -crop 40x100+160+100 +repage -unique-colors -depth 8 txt:- |
        awk -F'[(),]+' 'NR > 1 { n++; if ($3 != $4 || $4 != $5) n += 1000 } END { print n + 0 }')
      if [ "$differing" = 0 ] && [ "$greys" = 1 ]; then
        echo "  at $at s: the drawing phase as on the virtual PC, the square in one grey"
        shown=$at
        break
      fi
      echo "  at $at s: $differing pixels differ from the virtual PC's frame outside the square;" \
        "the square has $greys colours or a colour that is not grey"
    done
    if [ -z "$shown" ]; then
      echo "FAIL: no screendump during the fade shows the virtual PC's picture ($work/pc/final.png)"
      failed=1
    fi
  else
    echo "FAIL: the virtual PC gave no planar frame of the demo"
    failed=1
  fi
  [ $failed -eq 0 ] && echo "DEMO.COM on QEMU: the drawing phase and fade, text mode, the message, status 0"
  exit $failed
  ;;
*)
  echo "qemu.sh: unknown mode $mode" >&2
  exit 2
  ;;
esac
