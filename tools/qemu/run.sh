#!/usr/bin/env bash
# Runs a DOS .COM program on QEMU's PC (qemu-system-i386: SeaBIOS, the
# standard VGA with SeaVGABIOS, no DOS) without a display: the program is
# booted from a disk of its own (mkimage.sh, the boot sector of the DOS
# build, tools/boot/boot.S) whose loader answers the DOS calls it makes:
# standard output (INT 21h 40h on handle 1, 09h) and the exit (4Ch, INT
# 20h). It answers no file call (3Ch-42h create, open, close, read, write,
# seek): they fail with carry set and AX = 1, so a program's files (a
# high-score file, say) are neither read nor kept on this PC; DOSBox
# (tools/dosbox/run.sh --dir) keeps them.
# Standard output arrives through a debug console port, the exit status
# through another; screenshots come from QEMU's monitor.
#
#   tools/qemu/run.sh [options] PROGRAM.COM
#
#   --stdout FILE    the program's standard output to FILE, byte for byte
#                    (default: to this script's standard output at the end)
#   --shot SEC:FILE  the displayed picture SEC seconds after QEMU starts,
#                    to FILE (PNG, 24-bit, as QEMU shows it: the planar
#                    mode and mode 0x13 at 640x480, text mode at 720x400)
#   --shot end:FILE  the picture the program leaves, once it has ended
#   --timeout SEC    give up after SEC seconds (default 60)
#   --wav FILE       the PC speaker's sound to FILE (QEMU's wav audio back
#                    end as the machine's pcspk-audiodev). QEMU writes only
#                    while the speaker sounds: the silences between tones
#                    are not in the file, so it is shorter than the run and
#                    its tones follow each other without their pauses
#                    (tools/dosbox/run.sh --sound records the silences too)
#   --keys KEYS      once the program's standard output has its first line,
#                    each of KEYS (space-separated, QEMU's sendkey names:
#                    a, shift-a, ret, esc, up, f1, ...) typed through the
#                    monitor, the next when the output has a line more
#                    (each wait 10 s at most)
#   --boot FILE      the boot sector (default QEMUBOOT.BIN beside the program)
#   --dir DIR        keep the disk, QEMU's log and the raw screendumps in DIR
#                    (default a temporary folder, removed at the end)
#   --quiet          print nothing but errors
#
# Each wait is bounded: a screendump that does not come within 10 s is an
# error, and so is a run longer than --timeout. Exit status: the program's;
# 124 after a timeout; 125 when QEMU or the loader failed, or QEMU stopped
# before the program ended; 2 for a usage error or when QEMU is missing.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
source "$here/../pc.sh"

stdout="" timeout=60 boot="" dir="" quiet=0 wav="" keys=""
shots=()
while [ $# -gt 0 ]; do
  case $1 in
    --stdout|--shot|--timeout|--wav|--keys|--boot|--dir)
      need_value "$@" ;;&
    --stdout) stdout=$2; shift 2 ;;
    --shot) shots+=("$2"); shift 2 ;;
    --timeout) timeout=$2; shift 2 ;;
    --wav) wav=$2; shift 2 ;;
    --keys) keys=$2; shift 2 ;;
    --boot) boot=$2; shift 2 ;;
    --dir) dir=$2; shift 2 ;;
    --quiet) quiet=1; shift ;;
    -h|--help) help; exit 0 ;;
    --) shift; break ;;
    -*) echo "run.sh: unknown option $1" >&2; usage ;;
    *) break ;;
  esac
done
[ $# -eq 1 ] || usage
program=$1
[ -f "$program" ] || { echo "run.sh: no program $program" >&2; exit 2; }
boot=${boot:-$(dirname "$program")/QEMUBOOT.BIN}
[ -f "$boot" ] || { echo "run.sh: no boot sector $boot (cmake --build <build> --target dos makes it)" >&2; exit 2; }
qemu=${QEMU:-qemu-system-i386}
command -v "$qemu" >/dev/null ||
  { echo "run.sh: $qemu is not installed (Debian package qemu-system-x86)" >&2; exit 2; }
end_shot=
timed_shots=()
for s in "${shots[@]}"; do
  at=${s%%:*} file=${s#*:}
  [ "$at" != "$s" ] && [ -n "$file" ] || { echo "run.sh: --shot SEC:FILE or end:FILE, not $s" >&2; exit 2; }
  if [ "$at" = end ]; then
    end_shot=$file
  elif [[ $at =~ ^[0-9]+(\.[0-9]+)?$ ]]; then
    timed_shots+=("$at $file")
  else
    echo "run.sh: --shot $s: the moment is seconds or 'end'" >&2; exit 2
  fi
done
if [ ${#shots[@]} -gt 0 ]; then
  command -v convert >/dev/null || { echo "run.sh: --shot needs convert (Debian package imagemagick)" >&2; exit 2; }
fi

say() { [ $quiet -eq 1 ] || echo "$@"; }

if [ -n "$dir" ]; then
  mkdir -p "$dir"
  work=$(cd "$dir" && pwd)
else
  work=$(mktemp -d /tmp/qemu-run.XXXXXX)
fi
out=$work/stdout.bin control=$work/control.txt log=$work/qemu.log
rm -f "$out" "$control" "$log" "$work/monitor" "$work"/screen-*.ppm
qemu_pid=
cleanup() {
  if [ -n "$qemu_pid" ]; then
    kill "$qemu_pid" 2>/dev/null || true
    wait "$qemu_pid" 2>/dev/null || true
  fi
  [ -n "$dir" ] || rm -rf "$work"
}
trap cleanup EXIT

"$here/../boot/mkimage.sh" "$boot" "$program" "$work/disk.img"
: > "$out"
: > "$control"

# The monitor reads commands from a FIFO that this script holds open for
# writing; what it answers goes to the log.
mkfifo "$work/monitor"
exec 4<>"$work/monitor"

args=(-nodefaults -machine pc -accel tcg -m 16 -vga std -display none -no-reboot
  -drive "file=$work/disk.img,format=raw,if=ide,index=0" -boot order=c
  -chardev "file,id=stdout,path=$out" -device "isa-debugcon,iobase=0xe9,chardev=stdout"
  -chardev "file,id=control,path=$control" -device "isa-debugcon,iobase=0xea,chardev=control"
  -monitor stdio)
[ -z "$wav" ] || args+=(-audiodev "wav,id=speaker,path=$wav" -machine pcspk-audiodev=speaker)
# Without a picture to take at the end, the program's exit ends QEMU at once.
[ -n "$end_shot" ] || args+=(-device "isa-debug-exit,iobase=0xf4,iosize=1")

"$qemu" "${args[@]}" <&4 >"$log" 2>&1 &
qemu_pid=$!
# shellcheck disable=SC2034  # read by elapsed_over (tools/pc.sh)
start=$(date +%s.%N)

running() { kill -0 "$qemu_pid" 2>/dev/null; }
ended() { grep -q '^exit [0-9A-F][0-9A-F]$' "$control"; }

# A screendump to PNG: QEMU writes the PPM in one go, so it is complete
# when its size is that of its header's picture.
shots_taken=0
screendump() {
  local file=$1 ppm=$work/screen-$shots_taken.ppm header=0 w=0 h=0
  shots_taken=$((shots_taken + 1))
  printf 'screendump %s\n' "$ppm" >&4
  for _ in $(seq 200); do
    if [ -s "$ppm" ]; then
      read -r _ w h _ < <(head -n 3 "$ppm" | tr '\n' ' ')
      header=$(head -n 3 "$ppm" | wc -c)
      [ "$(stat -c %s "$ppm")" -eq $((header + w * h * 3)) ] && break
    fi
    running || break
    sleep 0.05
  done
  if [ ! -s "$ppm" ] || [ "$(stat -c %s "$ppm")" -ne $((header + w * h * 3)) ]; then
    echo "run.sh: no complete screendump from QEMU's monitor within 10 s (for $file)" >&2
    return 1
  fi
  convert "$ppm" -depth 8 "PNG24:$file"
}

status=
fail() { echo "run.sh: $1; QEMU said:" >&2; cat "$log" >&2; status=125; }

while read -r at file; do
  [ -n "$at" ] || continue
  while ! elapsed_over "$at"; do
    running || break
    elapsed_over "$timeout" && break
    sleep 0.05
  done
  if running && elapsed_over "$timeout"; then
    echo "run.sh: timeout after $timeout s, before the screenshot at $at s" >&2
    status=124
    break
  fi
  if ! running; then
    echo "run.sh: QEMU ended before $at s: no screenshot $file" >&2
    break
  fi
  screendump "$file" || { fail "screendump at $at s failed"; break; }
  say "screenshot at $at s: $file"
done < <(printf '%s\n' "${timed_shots[@]}" | sort -g)

# the keys, each once the program has answered the one before with a line
lines() { tr -cd '\n' <"$out" | wc -c; }
await_lines() {
  local n=$1
  for _ in $(seq 200); do
    [ "$(lines)" -ge "$n" ] && return 0
    running || return 1
    sleep 0.05
  done
  return 1
}
if [ -z "$status" ] && [ -n "$keys" ]; then
  want=1
  for key in $keys; do
    await_lines $want || { fail "the program's output has no line $want within 10 s (before key $key)"; break; }
    printf 'sendkey %s\n' "$key" >&4
    want=$((want + 1))
  done
fi

# the program's end, or QEMU's, within the timeout
if [ -z "$status" ]; then
  while running && ! { [ -n "$end_shot" ] && ended; }; do
    if elapsed_over "$timeout"; then
      echo "run.sh: timeout after $timeout s" >&2
      status=124
      break
    fi
    sleep 0.05
  done
fi
if [ -z "$status" ] && [ -n "$end_shot" ] && ended; then
  screendump "$end_shot" || fail "screendump at the end failed"
  [ -n "$status" ] || say "screenshot at the end: $end_shot"
  printf 'quit\n' >&4
fi
# QEMU ends by itself after the program's end or a quit; else it is stopped
if [ -z "$status" ]; then
  for _ in $(seq 100); do running || break; sleep 0.05; done
fi
kill "$qemu_pid" 2>/dev/null || true
wait "$qemu_pid" 2>/dev/null || true
qemu_pid=

if [ -z "$status" ] && grep -q '^boot:' "$control"; then
  echo "run.sh: $(grep '^boot:' "$control" | head -1)" >&2
  status=125
fi
if [ -z "$status" ]; then
  if ended; then
    status=$((16#$(sed -n 's/^exit \([0-9A-F][0-9A-F]\)$/\1/p' "$control" | head -1)))
  else
    fail "QEMU stopped before the program ended"
  fi
fi

if [ -n "$stdout" ]; then
  cp "$out" "$stdout"
  say "standard output: $stdout ($(stat -c %s "$out") bytes)"
else
  cat "$out"
fi
[ $status -ge 124 ] || say "exit status: $status"
exit "$status"
