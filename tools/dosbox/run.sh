#!/usr/bin/env bash
# Runs a DOS program in DOSBox 0.74 with a generated configuration (fixed
# cycles, the PC speaker only with --sound, the FM synthesis card's OPL2
# at 388h/389h without a Sound Blaster) and either no display at all
# or a window on a private Xvfb server that can be photographed at chosen
# moments.
#
#   tools/dosbox/run.sh [options] PROGRAM.COM [ARGUMENTS...]
#
#   --dir DIR        folder mounted as C: (created; default a new temporary
#                    folder, removed at the end unless the program wrote
#                    files into it); the program is copied into it unless it
#                    is there already (--dir "$(dirname PROGRAM)" runs it in
#                    its own folder), and whatever the program writes stays
#   --stdout NAME    standard output to C:\NAME (PROGRAM > NAME); binary
#                    data passes unchanged. Without it the program's
#                    standard output is printed here at its end, byte for
#                    byte (with --display or --linger it shows in the window)
#   --sound FILE     the PC speaker's sound to FILE (WAV, 16-bit stereo at
#                    22,050 Hz, silences included), by DOSBox's capture of
#                    its mixer: the program starts once the capture runs
#                    and it ends with DOSBox. It needs a window: --x11 unless
#                    --display is given
#   --cycles N       fixed emulated cycles per millisecond (default 20000)
#   --timeout SEC    give up after SEC seconds (default 60)
#   --x11            run in a window on a private Xvfb (nobody sees it; for
#                    screenshots and scripted pointer actions) instead of
#                    without a display
#   --display        run in a window on your own display ($DISPLAY), to
#                    watch and use it; --shot, --capture, --at, --pointer and
#                    --linger work there too
#   --shot SEC:FILE  (--x11) screenshot of the DOSBox window, SEC seconds
#                    after the window appears, to FILE (PNG, 24-bit)
#   --capture SEC    (--x11) press Ctrl-F5 at SEC: DOSBox writes the
#                    emulated screen to DIR/capture/*.png
#   --at SEC:COMMAND (--x11) run the shell command at SEC, with DISPLAY
#                    and WINDOW (the DOSBox window's id) set, e.g.
#                    --at '2:xdotool mousemove --window $WINDOW 100 80'
#                    (one line); one that fails ends the run (status 125).
#                    A command that waits for what the window shows must
#                    bound its own waits; --timeout counts on meanwhile
#   --pointer X,Y    (--x11) the pointer moved to X,Y of the window as soon
#                    as it appears, seconds before a program has started
#                    and long before it could have set its mouse up
#   --linger         (--x11) DOSBox stays after the program has ended, at
#                    its DOS prompt, until the last screenshot is taken
#   --quiet          print nothing but errors
#
# At the end it lists the files the run wrote and the program's exit
# status, and exits with that status: 124 after a timeout, 125 when DOSBox
# failed before the program ended, 2 for a usage error. Every wait is
# bounded: the window 10 s, a screenshot 20 s, a focus 10 s, the run
# --timeout. Without --x11 the program gets no keys and no mouse events:
# one still running after 10 s is told to be possibly waiting for them
# (unless --quiet).
set -euo pipefail

source "$(dirname "$0")/../pc.sh"

dir="" stdout="" cycles=20000 timeout=60 x11=0 own_display=0 quiet=0 linger=0 pointer="" sound=""
shots=() captures=() actions=()
while [ $# -gt 0 ]; do
  case $1 in
    --dir|--stdout|--cycles|--timeout|--shot|--capture|--at|--pointer|--sound)
      need_value "$@" ;;&
    --dir) dir=$2; shift 2 ;;
    --stdout) stdout=$2; shift 2 ;;
    --cycles) cycles=$2; shift 2 ;;
    --timeout) timeout=$2; shift 2 ;;
    --x11) x11=1; shift ;;
    --display) x11=1 own_display=1; shift ;;
    --shot) shots+=("$2"); shift 2 ;;
    --capture) captures+=("$2"); shift 2 ;;
    --at) actions+=("$2"); shift 2 ;;
    --pointer) pointer=$2; shift 2 ;;
    --sound) sound=$2; shift 2 ;;
    --linger) linger=1; shift ;;
    --quiet) quiet=1; shift ;;
    -h|--help) help; exit 0 ;;
    --) shift; break ;;
    -*) echo "run.sh: unknown option $1" >&2; usage ;;
    *) break ;;
  esac
done
[ $# -ge 1 ] || usage
program=$1; shift
[[ $cycles =~ ^[0-9]+$ ]] && [ "$cycles" -ge 1 ] && [ "$cycles" -le 1000000 ] ||
  die "--cycles $cycles: a whole number of cycles per millisecond, 1 to 1000000"
seconds "$timeout" && [ "$(awk -v t="$timeout" 'BEGIN { print (t > 0) }')" = 1 ] ||
  die "--timeout $timeout: a number of seconds above 0"
for s in "${shots[@]}" "${actions[@]}"; do
  [ "${s%%:*}" != "$s" ] && seconds "${s%%:*}" && [ -n "${s#*:}" ] || die "--shot and --at take SEC:WHAT, not $s"
done
for c in "${captures[@]}"; do seconds "$c" || die "--capture $c: a number of seconds"; done
[ -z "$pointer" ] || [[ $pointer =~ ^[0-9]+,[0-9]+$ ]] || die "--pointer $pointer: X,Y in screen pixels"
[ -e "$program" ] || die "no program $program"
[ -f "$program" ] || die "$program is not a file"
base=$(basename "$program")
dos_name='^[A-Z0-9_~!#$%&@^-]{1,8}\.(COM|EXE|BAT)$'
[[ ${base^^} =~ $dos_name ]] ||
  die "$program is not a DOS program: the name must be up to eight letters and .COM, .EXE or .BAT"
if [ $x11 -eq 0 ] && { [ ${#shots[@]} -gt 0 ] || [ ${#captures[@]} -gt 0 ] || [ ${#actions[@]} -gt 0 ] || [ $linger -eq 1 ] || [ -n "$pointer" ]; }; then
  die "--shot, --capture, --at, --pointer and --linger need --x11 or --display"
fi
if [ -n "$sound" ]; then
  [[ ${sound,,} == *.wav ]] || die "--sound $sound: the file is a .wav"
  [ -d "$(dirname "$sound")" ] || die "--sound $sound: no folder $(dirname "$sound")"
  x11=1  # the capture is started by a key in the window
fi
[ $own_display -eq 0 ] || [ -n "${DISPLAY:-}" ] || die "--display needs a display (\$DISPLAY is not set); --x11 runs on a private one"
command -v dosbox >/dev/null || { echo "run.sh: dosbox is not installed (Debian package dosbox)" >&2; exit 2; }

say() { [ $quiet -eq 1 ] || echo "$@"; }

temporary=0
if [ -z "$dir" ]; then
  dir=$(mktemp -d "${TMPDIR:-/tmp}/dosbox-run.XXXXXX")
  temporary=1
fi
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
name=$(basename "$program" | tr '[:lower:]' '[:upper:]')
[ "$(realpath "$program")" = "$(realpath -m "$dir/$name")" ] || cp "$program" "$dir/$name"
rm -f "$dir/STATUS.TXT" "$dir/RUNOUT.TXT" "$dir/RUNWAIT.TXT"
private=$(mktemp -d "${TMPDIR:-/tmp}/dosbox-home.XXXXXX")
stamp="$private/stamp"
touch "$stamp"

# The batch file runs the program and turns its exit status into a file:
# DOSBox's shell can only compare ERRORLEVEL with constants. With --sound
# it says so in RUNWAIT.TXT and waits for a key, which comes once the
# capture runs. Without
# --stdout the output goes to RUNOUT.TXT, printed at the end, but for a
# window that someone watches or a prompt kept for a screenshot.
{
  printf '@echo off\r\n'
  [ -z "$sound" ] || printf 'echo waiting> RUNWAIT.TXT\r\npause > NUL\r\n'
  if [ -n "$stdout" ]; then
    printf '%s %s > %s\r\n' "$name" "$*" "$stdout"
  elif [ $own_display -eq 0 ] && [ $linger -eq 0 ]; then
    printf '%s %s > RUNOUT.TXT\r\n' "$name" "$*"
  else
    printf '%s %s\r\n' "$name" "$*"
  fi
  for ((v = 255; v >= 0; v--)); do printf 'if errorlevel %d goto s%d\r\n' $v $v; done
  for ((v = 255; v >= 0; v--)); do printf ':s%d\r\necho %d> STATUS.TXT\r\ngoto end\r\n' $v $v; done
  printf ':end\r\n'
} > "$dir/RUNPROG.BAT"

if [ -n "$sound" ]; then
  sound_config="nosound=false
rate=22050
[speaker]
pcspeaker=true
pcrate=22050"
else
  sound_config="nosound=true
[speaker]
pcspeaker=false"
fi
cat > "$private/dosbox.conf" <<EOF
[dosbox]
captures=$private/capture
[sdl]
fullscreen=false
output=surface
autolock=false
[render]
frameskip=0
aspect=false
scaler=none
[cpu]
core=normal
cputype=386
cycles=fixed $cycles
[mixer]
$sound_config
tandy=off
disney=false
[sblaster]
sbtype=none
oplmode=opl2
[gus]
gus=false
[midi]
mpu401=none
[dos]
xms=true
ems=true
[autoexec]
mount c "$dir"
c:
call RUNPROG.BAT
$([ $linger -eq 1 ] || echo exit)
EOF

# A private X server (tools/xvfb.sh).
source "$(dirname "$0")/../xvfb.sh"

dosbox_pid=
# DOSBox asked to end, and made to if it has not within 5 s.
stop_dosbox() {
  stop_process "$dosbox_pid"
  dosbox_pid=
}
cleanup() {
  stop_dosbox
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$private"
  rm -f "$dir/STATUS.TXT" "$dir/RUNPROG.BAT" "$dir/RUNOUT.TXT" "$dir/RUNWAIT.TXT"
  # a temporary folder holding nothing but the program's copy
  if [ $temporary -eq 1 ] && [ -z "$(find "$dir" -mindepth 1 ! -name "$name" -print -quit)" ]; then
    rm -rf "$dir"
  fi
}
trap cleanup EXIT

export HOME=$private SDL_AUDIODRIVER=dummy

start_dosbox() {
  (cd "$dir" && exec dosbox -conf "$private/dosbox.conf" >"$private/dosbox.log" 2>&1) &
  dosbox_pid=$!
  start=$(date +%s.%N)
}

# The DOSBox window, while DOSBox runs.
find_window() {
  window=
  for _ in $(seq 200); do
    window=$(xdotool search --name DOSBox 2>/dev/null | head -1) && [ -n "$window" ] && return 0
    kill -0 "$dosbox_pid" 2>/dev/null || return 1
    sleep 0.05
  done
  return 1
}

if [ $x11 -eq 1 ]; then
  for tool in $([ $own_display -eq 1 ] || echo Xvfb) xdotool import; do
    command -v $tool >/dev/null || { echo "run.sh: $tool is not installed (xvfb, xdotool, imagemagick)" >&2; exit 2; }
  done
  export SDL_VIDEODRIVER=x11  # never SDL's text-terminal fallback
  # Now and then a fresh server refuses DOSBox's connection although it
  # answers other clients; DOSBox then stops before the program runs, and
  # the whole start is tried again.
  for _ in 1 2 3 4; do
    if [ $own_display -eq 1 ]; then
      start_dosbox
      find_window
      break
    fi
    if start_xvfb "$private"; then
      start_dosbox
      find_window && break
      wait "$dosbox_pid" 2>/dev/null || true
      dosbox_pid=
      grep -q "Can't init SDL" "$private/dosbox.log" || break
    fi
    stop_xvfb
  done
  if [ -z "$window" ]; then
    echo "run.sh: no DOSBox window on $DISPLAY; DOSBox said:" >&2
    cat "$private/dosbox.log" >&2
    exit 125
  fi
else
  export SDL_VIDEODRIVER=dummy
  unset DISPLAY
  start_dosbox
fi

failed=0
# --sound: the capture started (Ctrl-F6, as a key of the window), then the
# key the batch file waits for
if [ -n "$sound" ]; then
  mkdir -p "$private/capture"
  timeout 10 xdotool windowfocus --sync "$window" 2>/dev/null ||
    echo "run.sh: the DOSBox window took no focus within 10 s (--sound)" >&2
  # once the batch file waits, DOSBox takes keys
  for _ in $(seq 200); do
    [ ! -f "$dir/RUNWAIT.TXT" ] || break
    kill -0 "$dosbox_pid" 2>/dev/null || break
    sleep 0.05
  done
  [ -f "$dir/RUNWAIT.TXT" ] || echo "run.sh: DOSBox did not reach the program within 10 s (--sound)" >&2
  xdotool key ctrl+F6
  for _ in $(seq 200); do
    [ -z "$(find "$private/capture" -name '*.wav' -print -quit)" ] || break
    kill -0 "$dosbox_pid" 2>/dev/null || break
    sleep 0.05
  done
  if [ -z "$(find "$private/capture" -name '*.wav' -print -quit)" ]; then
    echo "run.sh: DOSBox started no sound capture within 10 s of Ctrl-F6 (--sound)" >&2
    failed=1
  else
    xdotool key space
  fi
fi
[ -z "$pointer" ] || xdotool mousemove --window "$window" "${pointer%,*}" "${pointer#*,}"
if [ $x11 -eq 1 ] && { [ ${#shots[@]} -gt 0 ] || [ ${#captures[@]} -gt 0 ] || [ ${#actions[@]} -gt 0 ]; }; then
  start=$(date +%s.%N)
  export WINDOW=$window
  # the moments in order: screenshots, Ctrl-F5 presses and commands
  events=()
  for s in "${shots[@]}"; do events+=("${s%%:*} shot ${s#*:}"); done
  for c in "${captures[@]}"; do events+=("$c capture -"); done
  for a in "${actions[@]}"; do events+=("${a%%:*} run ${a#*:}"); done
  while read -r at kind file; do
    now=$(date +%s.%N)
    wait_s=$(awk -v a="$start" -v b="$at" -v c="$now" 'BEGIN { d = a + b - c; printf "%.3f", (d > 0 ? d : 0) }')
    sleep "$wait_s"
    kill -0 "$dosbox_pid" 2>/dev/null || { echo "run.sh: DOSBox ended before $at s" >&2; break; }
    if [ "$kind" = shot ]; then
      if ! timeout 20 import -window "$window" "$file"; then
        echo "run.sh: no screenshot of the DOSBox window within 20 s (at $at s)" >&2
        failed=1; break
      fi
      say "screenshot at $at s: $file"
    elif [ "$kind" = run ]; then
      if ! bash -c "$file"; then
        echo "run.sh: the command at $at s failed: $file" >&2
        failed=1; break
      fi
    else
      timeout 10 xdotool windowfocus --sync "$window" 2>/dev/null ||
        echo "run.sh: the DOSBox window took no focus within 10 s (capture at $at s)" >&2
      xdotool key ctrl+F5
      say "capture at $at s"
    fi
  done < <(printf '%s\n' "${events[@]}" | sort -g)
fi
if [ $linger -eq 1 ]; then
  # the program's end, then DOSBox is closed
  while kill -0 "$dosbox_pid" 2>/dev/null && [ ! -f "$dir/STATUS.TXT" ]; do
    elapsed_over "$timeout" && break
    sleep 0.1
  done
  sleep 0.2
  stop_dosbox
fi

# wait for DOSBox with a timeout counted from its start
status=
if [ $failed -eq 1 ]; then
  stop_dosbox
  status=125
fi
told=0
while [ -n "$dosbox_pid" ] && kill -0 "$dosbox_pid" 2>/dev/null; do
  if [ $x11 -eq 0 ] && [ $quiet -eq 0 ] && [ $told -eq 0 ] &&
    elapsed_over 10; then
    echo "run.sh: $name still runs after 10 s; without a display (--x11) no key or mouse event reaches it: if it waits for one, it waits until the timeout ($timeout s)" >&2
    told=1
  fi
  if elapsed_over "$timeout"; then
    echo "run.sh: timeout after $timeout s" >&2
    stop_dosbox
    status=124
    break
  fi
  sleep 0.1
done
if [ -z "$status" ]; then
  wait "$dosbox_pid" 2>/dev/null || true
  dosbox_pid=
fi

# the sound, complete once DOSBox has ended
if [ -n "$sound" ] && [ -z "$status" ]; then
  wav=$(find "$private/capture" -name '*.wav' -print -quit)
  if [ -n "$wav" ] && [ -s "$wav" ]; then
    mv "$wav" "$sound.part" && mv "$sound.part" "$sound"
    say "sound: $sound ($(stat -c %s "$sound") bytes)"
  else
    echo "run.sh: DOSBox left no sound capture" >&2
    [ -n "$status" ] || status=125
  fi
fi

written=$(find "$dir" -type f -newer "$stamp" ! -name STATUS.TXT ! -name RUNPROG.BAT ! -name RUNOUT.TXT ! -name RUNWAIT.TXT | sort)
if [ $temporary -eq 0 ] || [ -n "$written" ]; then
  say "folder: $dir"
fi
while IFS= read -r f; do
  [ -z "$f" ] || say "  wrote ${f#"$dir"/}"
done <<< "$written"
[ ! -f "$dir/RUNOUT.TXT" ] || cat "$dir/RUNOUT.TXT"
if [ -z "$status" ]; then
  if [ -f "$dir/STATUS.TXT" ]; then
    status=$(tr -dc 0-9 < "$dir/STATUS.TXT")
    say "exit status: $status"
  else
    echo "run.sh: the program did not finish; DOSBox said:" >&2
    cat "$private/dosbox.log" >&2
    status=125
  fi
fi
exit "$status"
