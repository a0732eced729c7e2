#!/usr/bin/env bash
# Runs one DOS test program on Bochs's PC (tools/bochs/run.sh: Bochs's
# BIOS and the LGPL VGA BIOS, no DOS, no mouse driver) and on the virtual
# PC, and compares what the two machines give.
#
#   bochs.sh dump    WORK PROGRAM COM [--no-mouse] [--allow SECTION[@BYTE]]...
#   bochs.sh scanout WORK SCANOUT.COM
#   bochs.sh views   WORK VIEWS.COM     (views.sh bochs)
#
# dump: the program's standard output, byte for byte (dos-dump-diff), and
# its exit status, which must be 0 on both; --no-mouse runs the virtual PC
# without a driver as Bochs is.
# scanout: SCANOUT.COM holds its picture in byte, word and doubleword
# addressing in turn, each until it gets a key; for each, Bochs's screen
# must come to show the frame dos-scanout-frames makes of the same
# registers (brought back from 640x480 to 320x240, each pixel a 2x2 block
# of one colour), on every pixel of the rows whose fetches lie below
# 64 KiB, within 30 s; then a key lets the program go on.
# Tools come from the environment: DOS_PC_RUN, DOS_DUMP_DIFF, BOCHS_RUN,
# DOS_SCANOUT_FRAMES. Exit status 77 (skipped) when Bochs is not installed.
set -euo pipefail

mode=${1:?mode}; work=${2:?work folder}
shift 2
[ "$mode" != views ] || exec bash "$(dirname "$0")/views.sh" bochs "$work" "$@"

source "$(dirname "$0")/prepare.sh"
need_pc bochs "Debian packages bochs, bochs-x, bochsbios, vgabios"
[ "$mode" = await ] || fresh_work "$work"

bochs_status=0
run_bochs() { "$BOCHS_RUN" --quiet --dir "$work/bochs" --timeout 120 "$@" || bochs_status=$?; }

case $mode in
dump)
  program=${1:?program}; com=${2:?COM file}; shift 2
  need_com "$com"
  pc_options=() allow=()
  while [ $# -gt 0 ]; do
    case $1 in
      --no-mouse) pc_options+=(--no-mouse); shift ;;
      --allow) allow+=(--allow "$2"); shift 2 ;;
      *) echo "bochs.sh: unexpected argument $1" >&2; exit 2 ;;
    esac
  done
  pc_status=0
  "$DOS_PC_RUN" "$program" "$work/pc.bin" "${pc_options[@]}" || pc_status=$?
  run_bochs --stdout "$work/bochs.bin" "$com"
  compare_dumps Bochs "on Bochs" "$work/pc.bin" $pc_status "$work/bochs.bin" $bochs_status "${allow[@]}"
  ;;
scanout)
  com=${1:?SCANOUT.COM}
  need_com "$com"
  mkdir -p "$work/pc"
  "$DOS_SCANOUT_FRAMES" "$work/pc"
  frames=(byte word dword)
  ons=()
  for f in "${frames[@]}"; do
    [ -f "$work/pc/$f.png" ] || { echo "FAIL: dos-scanout-frames wrote no $f.png"; exit 1; }
    ons+=(--on "frame $f:bash '$0' await '$work' $f")
  done
  # the modes must differ where they are compared, or a match proves nothing
  for a in byte word; do
    for b in word dword; do
      [ $a = $b ] && continue
      rows=$(identify -format %h "$work/pc/$b.png")
      convert "$work/pc/$a.png" -crop "320x$rows+0+0" +repage "PNG24:$work/pc/$a-$rows.png"
      if [ "$(compare -metric AE "$work/pc/$b.png" "$work/pc/$a-$rows.png" null: 2>&1 || true)" = 0 ]; then
        echo "FAIL: the virtual PC shows the same frame in $a and $b addressing"
        exit 1
      fi
    done
  done
  run_bochs --stdout "$work/bochs.out" "${ons[@]}" "$com"
  if [ $bochs_status -ne 0 ] || [ "$(tr -d '\r' < "$work/bochs.out" | tail -1)" != "done" ]; then
    echo "FAIL: SCANOUT.COM ended with status $bochs_status on Bochs, output:"
    cat "$work/bochs.out"
    exit 1
  fi
  echo "PASS: Bochs showed the virtual PC's frame in each of ${frames[*]} addressing"
  ;;
await)
  # the command tools/bochs/run.sh runs once SCANOUT.COM holds a mode
  name=${1:?mode}
  expected=$work/pc/$name.png
  read -r w h < <(identify -format '%w %h\n' "$expected")
  deadline=$(($(now_ms) + 30000))
  while :; do
    screen=$work/bochs-$name.png
    $BOCHS_SHOT "$screen"
    read -r sw sh < <(identify -format '%w %h\n' "$screen")
    count="Bochs shows ${sw}x${sh}, not 640x480"
    if [ "$sw" = 640 ] && [ "$sh" = 480 ]; then
      convert "$screen" -sample '320x240!' -depth 8 "PNG24:$work/frame-$name.png"
      convert "$work/frame-$name.png" -sample '640x480!' -depth 8 "PNG24:$work/doubled-$name.png"
      undoubled=$(compare -metric AE "$screen" "$work/doubled-$name.png" null: 2>&1 || true)
      convert "$work/frame-$name.png" -crop "${w}x$h+0+0" +repage -depth 8 "PNG24:$work/compared-$name.png"
      count=$(compare -metric AE "$expected" "$work/compared-$name.png" "$work/difference-$name.png" 2>&1 || true)
      if [ "$count" = 0 ] && [ "$undoubled" = 0 ]; then
        echo "  $name addressing: Bochs shows the virtual PC's frame, all $((w * h)) pixels of rows 0-$((h - 1))"
        break
      fi
      count="$count of $((w * h)) pixels differ ($work/compared-$name.png, $work/difference-$name.png), $undoubled not in 2x2 blocks"
    fi
    if [ "$(now_ms)" -ge $deadline ]; then
      echo "FAIL: after 30 s in $name addressing Bochs's screen still differs from $expected: $count"
      exit 1
    fi
    sleep 0.2
  done
  xdotool key --window "$WINDOW" space
  ;;
*)
  echo "bochs.sh: unknown mode $mode" >&2
  exit 2
  ;;
esac
