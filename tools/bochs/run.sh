#!/usr/bin/env bash
# Runs a DOS .COM program on Bochs's PC (Bochs 2.7: its BIOS, the LGPL VGA
# BIOS, no DOS) in a window on a private Xvfb server, since Debian's Bochs
# has no display-less mode. The program is booted from a disk of its own
# (tools/boot/mkimage.sh with BOCHSBOOT.BIN of the DOS build: QEMU's loader
# built for Bochs's ports), which answers the DOS calls it makes for its
# output and its exit, and no file call (3Ch-42h fail with carry set: a
# program's files are neither read nor kept on this PC). Standard
# output and the exit status arrive through the debug console port 0xE9;
# the program's end writes "Shutdown" to port 0x8900, which ends Bochs.
# Time is Bochs's own: 10 million instructions a second of emulated time,
# run as fast as the host allows (clock: sync=none), so a run is the same
# on every machine, instruction for instruction.
#
#   tools/bochs/run.sh [options] PROGRAM.COM
#
#   --stdout FILE    the program's standard output to FILE, byte for byte
#                    (default: to this script's standard output at the end)
#   --shot SEC:FILE  the displayed picture SEC seconds after Bochs starts,
#                    to FILE (PNG, 24-bit, as Bochs shows it: the planar
#                    mode and mode 0x13 at 640x480, text mode at 720x400)
#   --shot end:FILE  the picture the program leaves, once it has ended
#   --on TEXT:CMD    once the program's standard output holds TEXT, run the
#                    shell command CMD with DISPLAY, WINDOW (Bochs's window)
#                    and BOCHS_SHOT set: `$BOCHS_SHOT FILE` writes the
#                    picture shown now to FILE; BOCHS_PID is Bochs's process,
#                    which `kill -STOP` holds at an instruction and
#                    `kill -CONT` lets go on. A program waiting for a key
#                    gets one from `xdotool key --window $WINDOW space`.
#                    The commands run one at a time, in the order their
#                    texts appear; one that fails ends the run (status 125)
#   --timeout SEC    give up after SEC seconds (default 60)
#   --boot FILE      the boot sector (default BOCHSBOOT.BIN beside the program)
#   --dir DIR        keep the disk, the configuration and Bochs's log in DIR
#                    (default a temporary folder, removed at the end)
#   --display        the window on your own display ($DISPLAY), to watch
#                    the run, instead of the private Xvfb
#   --quiet          print nothing but errors
#
# Every wait is bounded: Xvfb and the window have 10 s each, a screenshot
# 20 s, the whole run --timeout. Exit status: the program's; 124 after a
# timeout; 125 when Bochs or the loader failed, or Bochs stopped before the
# program ended; 2 for a usage error or a missing tool.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
source "$here/../pc.sh"

stdout="" timeout=60 boot="" dir="" quiet=0 own_display=0
shots=() ons=()
while [ $# -gt 0 ]; do
  case $1 in
    --stdout|--shot|--on|--timeout|--boot|--dir)
      need_value "$@" ;;&
    --stdout) stdout=$2; shift 2 ;;
    --shot) shots+=("$2"); shift 2 ;;
    --on) ons+=("$2"); shift 2 ;;
    --timeout) timeout=$2; shift 2 ;;
    --boot) boot=$2; shift 2 ;;
    --dir) dir=$2; shift 2 ;;
    --quiet) quiet=1; shift ;;
    --display) own_display=1; shift ;;
    -h|--help) help; exit 0 ;;
    --) shift; break ;;
    -*) echo "run.sh: unknown option $1" >&2; usage ;;
    *) break ;;
  esac
done
[ $# -eq 1 ] || usage
program=$1
[[ $timeout =~ ^[0-9]+(\.[0-9]+)?$ ]] && [ "$timeout" != 0 ] || die "--timeout $timeout: a number of seconds above 0"
[ -f "$program" ] || die "no program $program"
[[ ${program^^} == *.COM ]] || die "$program is not a .COM program (the loader runs a .COM only)"
boot=${boot:-$(dirname "$program")/BOCHSBOOT.BIN}
[ -f "$boot" ] || die "no boot sector $boot (cmake --build <build> --target dos makes it)"
command -v bochs >/dev/null || die "bochs is not installed (Debian packages bochs, bochs-x, bochsbios, vgabios)"
bios=/usr/share/bochs/BIOS-bochs-latest vgabios=/usr/share/bochs/VGABIOS-lgpl-latest
[ -f "$bios" ] || die "no BIOS image $bios (Debian package bochsbios)"
[ -f "$vgabios" ] || die "no VGA BIOS image $vgabios (Debian package vgabios)"
for tool in Xvfb xdotool import convert; do
  command -v $tool >/dev/null || die "$tool is not installed (Debian packages xvfb, xdotool, imagemagick)"
done
end_shot=
timed_shots=()
for s in "${shots[@]}"; do
  at=${s%%:*} file=${s#*:}
  [ "$at" != "$s" ] && [ -n "$file" ] || die "--shot SEC:FILE or end:FILE, not $s"
  if [ "$at" = end ]; then
    end_shot=$file
  elif [[ $at =~ ^[0-9]+(\.[0-9]+)?$ ]]; then
    timed_shots+=("$at $file")
  else
    die "--shot $s: the moment is seconds or 'end'"
  fi
done
for o in "${ons[@]}"; do
  [ "${o%%:*}" != "$o" ] && [ -n "${o%%:*}" ] && [ -n "${o#*:}" ] || die "--on TEXT:COMMAND, not $o"
done

say() { [ $quiet -eq 1 ] || echo "$@"; }

if [ -n "$dir" ]; then
  mkdir -p "$dir"
  work=$(cd "$dir" && pwd)
else
  work=$(mktemp -d /tmp/bochs-run.XXXXXX)
fi
console=$work/console.bin log=$work/bochs.log
rm -f "$console" "$log" "$work/bochs.err" "$work/disk.img" "$work/disk.img.lock"

source "$here/../xvfb.sh"
bochs_pid=
# Bochs asked to end, and made to if it has not within 5 s.
stop_bochs() {
  stop_process "$bochs_pid"
  bochs_pid=
}
cleanup() {
  stop_bochs
  stop_xvfb
  [ -n "$dir" ] || rm -rf "$work"
}
trap cleanup EXIT

# The disk: one cylinder of 16 heads and 63 sectors, the loader told
# whether the program's end ends Bochs (not when the end is photographed).
"$here/../boot/mkimage.sh" "$boot" "$program" "$work/disk.img"
truncate -s $((16 * 63 * 512)) "$work/disk.img"
printf "\\x$([ -n "$end_shot" ] && echo 00 || echo 01)" |
  dd of="$work/disk.img" bs=1 seek=507 conv=notrunc status=none

# The window is redrawn by the emulated clock (realtime=0), as everything
# else runs, so what it shows at a moment of the program is the same on
# every run.
cat > "$work/bochsrc" <<EOF
megs: 16
romimage: file=$bios
vgaromimage: file=$vgabios
vga: extension=vbe, update_freq=10, realtime=0
ata0-master: type=disk, path="$work/disk.img", mode=flat, cylinders=1, heads=16, spt=63
boot: disk
display_library: x
mouse: enabled=0
port_e9_hack: enabled=1
clock: sync=none, time0=local
cpu: count=1, ips=10000000
speaker: enabled=0
log: $log
panic: action=fatal
error: action=report
info: action=report
EOF
# Bochs starts in its debugger: continue, and leave once the machine stops.
printf 'c\nquit\n' > "$work/debugger.rc"

if [ $own_display -eq 1 ]; then
  [ -n "${DISPLAY:-}" ] || die "--display needs a display (\$DISPLAY is not set)"
elif ! start_xvfb "$work"; then
  echo "run.sh: Xvfb did not start within 10 s: $(cat "$work/xvfb.log")" >&2
  exit 125
fi
export SDL_AUDIODRIVER=dummy
bochs -q -f "$work/bochsrc" -rc "$work/debugger.rc" </dev/null >"$console" 2>"$work/bochs.err" &
bochs_pid=$!
# shellcheck disable=SC2034  # read by elapsed_over (tools/pc.sh)
start=$(date +%s.%N)

running() { kill -0 "$bochs_pid" 2>/dev/null; }
# Offsets in the console of the loader's messages (ports.h's CONTROL_MARK).
marks() { LC_ALL=C grep -obUaP "\\xff\\xfemodex $1" "$console" 2>/dev/null || true; }
ended() { [ -n "$(marks 'exit [0-9A-F]{2}')" ]; }
output_holds() { LC_ALL=C grep -qaF -- "$1" "$console" 2>/dev/null; }

status=
# Bochs's own complaints: its standard error without the information lines
# and the sound library's, and the end of its log.
fail() {
  echo "run.sh: $1; Bochs said:" >&2
  grep -Ev '^ALSA|^[0-9]{11}i\[' "$work/bochs.err" >&2 || true
  grep -Ev '^[0-9]{11}i\[' "$log" | tail -5 >&2 || true
  status=125
}

window=
for _ in $(seq 200); do
  window=$(xdotool search --name '^Bochs' 2>/dev/null | head -1) || true
  [ -n "$window" ] && break
  running || break
  sleep 0.05
done
if [ -z "$window" ]; then
  fail "no Bochs window on $DISPLAY within 10 s"
fi
export BOCHS_PID=$bochs_pid WINDOW=$window BOCHS_SHOT="$here/shot.sh $window"

# The moments and texts in order: screenshots at their seconds, commands
# once their text has come.
next_on=0
while [ -z "$status" ]; do
  if ! running; then break; fi
  if elapsed_over "$timeout"; then
    echo "run.sh: timeout after $timeout s" >&2
    status=124
    break
  fi
  if [ ${#timed_shots[@]} -gt 0 ]; then
    read -r at file < <(printf '%s\n' "${timed_shots[@]}" | sort -g | head -1)
    if elapsed_over "$at"; then
      "$here/shot.sh" "$window" "$file" || { fail "screenshot at $at s failed"; break; }
      say "screenshot at $at s: $file"
      rest=()
      for s in "${timed_shots[@]}"; do [ "$s" = "$at $file" ] || rest+=("$s"); done
      timed_shots=("${rest[@]}")
      continue
    fi
  fi
  if [ $next_on -lt ${#ons[@]} ]; then
    text=${ons[next_on]%%:*} command=${ons[next_on]#*:}
    if output_holds "$text"; then
      next_on=$((next_on + 1))
      say "the program wrote $text: $command"
      if ! bash -c "$command"; then
        fail "the command for $text failed: $command"
        break
      fi
      continue
    fi
  fi
  ended && break
  sleep 0.05
done
for s in "${timed_shots[@]}"; do
  [ -n "$s" ] && [ -z "$status" ] && echo "run.sh: the program ended before ${s%% *} s: no screenshot ${s#* }" >&2
done
if [ -z "$status" ] && [ $next_on -lt ${#ons[@]} ]; then
  echo "run.sh: the program ended without writing ${ons[next_on]%%:*}" >&2
fi
if [ -z "$status" ] && [ -n "$end_shot" ] && ended; then
  sleep 0.5  # Bochs redraws its window from the emulated screen several times a second
  "$here/shot.sh" "$window" "$end_shot" || fail "screenshot at the end failed"
  [ -n "$status" ] || say "screenshot at the end: $end_shot"
fi
# Bochs ends by itself after the program's end, unless its picture was wanted
if [ -z "$status" ] && [ -z "$end_shot" ]; then
  for _ in $(seq 100); do running || break; sleep 0.05; done
fi
stop_bochs

# The program's output: from the loader's start message to its exit message.
from=$(marks start | head -1 | cut -d: -f1)
exit_mark=$(marks 'exit [0-9A-F]{2}' | tail -1)
if [ -z "$status" ] && [ -n "$(marks boot:)" ]; then
  echo "run.sh: $(LC_ALL=C grep -aoP '\xff\xfemodex \Kboot:.*' "$console" | head -1)" >&2
  status=125
fi
if [ -z "$status" ]; then
  if [ -n "$exit_mark" ] && [ -n "$from" ]; then
    status=$((16#${exit_mark: -2}))
  else
    fail "Bochs stopped before the program ended"
  fi
fi
out=$work/stdout.bin
if [ -n "$from" ]; then
  first=$((from + 14))  # the start message: 2 bytes of mark, "modex start\n"
  last=${exit_mark%%:*}
  [ -n "$last" ] || last=$(stat -c %s "$console")
  tail -c +$((first + 1)) "$console" | head -c $((last - first)) > "$out"
else
  : > "$out"
fi

if [ -n "$stdout" ]; then
  cp "$out" "$stdout"
  say "standard output: $stdout ($(stat -c %s "$out") bytes)"
else
  cat "$out"
fi
[ $status -ge 124 ] || say "exit status: $status"
exit "$status"
