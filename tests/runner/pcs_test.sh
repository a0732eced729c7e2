#!/usr/bin/env bash
# The keyboard and the speaker judged by the test PCs, against the virtual
# PC's runner:
#   qemu-tones: ticktone on QEMU, whose PC speaker goes to a WAV (its wav
#               audio back end; it writes only while the speaker is on, so
#               the pause is not in it): the same tones, each tone's
#               frequency within 1 % of the virtual PC's and its length
#               within a BIOS tick (54.9 ms). The tones are timed by the
#               BIOS's ticks, which QEMU's timer drives as it drives the
#               speaker; SeaBIOS's wait follows the host's clock, which a
#               loaded host makes run apart from the emulated one;
#   dosbox-tones: the same in DOSBox, its speaker captured by run.sh's
#               --sound (DOSBox's mixer, silences included);
#   qemu-keys:  keytest on QEMU with the keys typed by its monitor's
#               sendkey, each once the program has answered the one
#               before: its output byte for byte the runner's for the same
#               keys from a script;
#   dosbox-keys: the same in DOSBox, the keys sent to its window by xdotool
#               once its title names the program.
# Each wait is bounded and acts on the program's output.
#
#   pcs_test.sh qemu-tones|dosbox-tones TICKTONE-RUNNER TICKTONE.COM WAV-TONES WORK
#   pcs_test.sh qemu-keys|dosbox-keys KEYTEST-RUNNER KEYTEST.COM WORK
set -euo pipefail
mode=${1:?mode}
here=$(cd "$(dirname "$0")/../.." && pwd)
fail() { echo "FAIL: $*"; exit 1; }
now_ms() { local t=$EPOCHREALTIME; echo $((${t/[.,]/} / 1000)); }

# The keys as xdotool names them (MOD+KEY: the modifier held around it).
KEYS="a shift+a 1 shift+1 Return BackSpace Tab space F1 F12 Up Left KP_Enter ctrl+c Escape"
qemu_name() {
  case $1 in
    shift+*) echo "shift-$(qemu_name "${1#shift+}")" ;;
    ctrl+*) echo "ctrl-$(qemu_name "${1#ctrl+}")" ;;
    Return) echo ret ;; BackSpace) echo backspace ;; Tab) echo tab ;; space) echo spc ;;
    Escape) echo esc ;; KP_Enter) echo kp_enter ;; F*) echo "f${1#F}" ;;
    Up) echo up ;; Left) echo left ;; *) echo "$1" ;;
  esac
}
# The runner's script for the keys, a tenth of a second apart.
key_script() {
  local t=5 k
  for k in $KEYS; do
    case $k in
      shift+* | ctrl+*)
        local mod=Shift_L
        [ "${k%%+*}" = ctrl ] && mod=Control_L
        echo "0.$t keydown $mod"; t=$((t + 1))
        echo "0.$t key ${k#*+}"; t=$((t + 1))
        echo "0.$t keyup $mod"; t=$((t + 1)) ;;
      *) echo "0.$t key $k"; t=$((t + 1)) ;;
    esac
  done | awk '{ split($1, p, "."); printf "%d.%d %s %s\n", p[2] / 10, p[2] % 10, $2, $3 }'
}

case $mode in
qemu-tones | dosbox-tones)
  runner=${2:?runner}; com=${3:?COM}; tones=${4:?wav-tones}; work=${5:?work}
  if [ $mode = qemu-tones ]; then
    command -v qemu-system-i386 >/dev/null || { echo "SKIPPED: qemu-system-i386 is not installed"; exit 77; }
    who=QEMU
  else
    command -v dosbox >/dev/null || { echo "SKIPPED: dosbox is not installed"; exit 77; }
    who=DOSBox
  fi
  rm -rf "$work"; mkdir -p "$work"
  timeout 120 "$runner" --headless --out "$work/pc" 2>"$work/pc.err" || fail "the runner: $(cat "$work/pc.err")"
  "$tones" "$work/pc/$(basename "$runner").wav" >"$work/pc.tones"
  status=0
  if [ $mode = qemu-tones ]; then
    "$here/tools/qemu/run.sh" --quiet --dir "$work/qemu" --wav "$work/pc-test.wav" --timeout 60 "$com" || status=$?
  else
    "$here/tools/dosbox/run.sh" --quiet --dir "$work/c" --sound "$work/pc-test.wav" --timeout 60 "$com" || status=$?
  fi
  [ $status -eq 0 ] || fail "$who: exit status $status"
  "$tones" "$work/pc-test.wav" >"$work/qemu.tones"
  echo "virtual PC: $(tr '\n' ';' <"$work/pc.tones")  $who: $(tr '\n' ';' <"$work/qemu.tones")"
  [ "$(wc -l <"$work/pc.tones")" -eq 2 ] || fail "the virtual PC's WAV does not hold two tones"
  paste -d' ' "$work/pc.tones" "$work/qemu.tones" | awk -v n="$(wc -l <"$work/qemu.tones")" '
    { if (NF != 4) exit 1
      df = ($3 - $1) / $1; if (df < 0) df = -df
      dl = $4 - $2; if (dl < 0) dl = -dl
      if (df > 0.01 || dl > 0.0549) { printf "tone %d: %s Hz for %s s, %s %s Hz for %s s\n", NR, $1, $2, who, $3, $4; bad = 1 } }
    END { if (NR != n) { print who " has " n " tones"; bad = 1 }; exit bad }' who="$who" ||
    fail "$who's tones differ from the virtual PC's"
  ;;
qemu-keys | dosbox-keys)
  runner=${2:?runner}; com=${3:?COM}; work=${4:?work}
  rm -rf "$work"; mkdir -p "$work"
  key_script >"$work/keys.script"
  timeout 120 "$runner" --headless --script "$work/keys.script" --out "$work/pc" >"$work/pc.out" 2>"$work/pc.err" ||
    fail "the runner: $(cat "$work/pc.err")"
  if [ $mode = qemu-keys ]; then
    command -v qemu-system-i386 >/dev/null || { echo "SKIPPED: qemu-system-i386 is not installed"; exit 77; }
    names=
    for k in $KEYS; do names+="$(qemu_name "$k") "; done
    status=0
    "$here/tools/qemu/run.sh" --quiet --dir "$work/qemu" --stdout "$work/pc-test.out" --keys "$names" \
      --timeout 60 "$com" || status=$?
    [ $status -eq 0 ] || fail "QEMU: exit status $status"
    who=QEMU
  else
    command -v dosbox >/dev/null || { echo "SKIPPED: dosbox is not installed"; exit 77; }
    status=0
    "$here/tools/dosbox/run.sh" --quiet --x11 --dir "$work/c" --stdout OUT.TXT \
      --at "0:bash '$0' dosbox-type" --timeout 90 "$com" || status=$?
    [ $status -eq 0 ] || fail "DOSBox: exit status $status"
    cp "$work/c/OUT.TXT" "$work/pc-test.out"
    who=DOSBox
  fi
  cmp "$work/pc.out" "$work/pc-test.out" ||
    fail "$who printed$(printf '\n%s' "$(cat "$work/pc-test.out")")
the virtual PC$(printf '\n%s' "$(cat "$work/pc.out")")"
  echo "$who and the virtual PC printed the same $(($(wc -l <"$work/pc.out") - 1)) keys"
  ;;
dosbox-type)
  # run by tools/dosbox/run.sh (--at) with DISPLAY and WINDOW. DOSBox
  # writes the redirected output only at its end, but names the program
  # it runs in its window's title: once that is keytest (10 s at most),
  # every key at once; the BIOS's ring holds them all (15).
  deadline=$(($(now_ms) + 10000))
  until xdotool getwindowname "$WINDOW" 2>/dev/null | grep -q "Program: *KEYTEST"; do
    [ "$(now_ms)" -lt $deadline ] || fail "DOSBox's title does not name KEYTEST within 10 s: $(xdotool getwindowname "$WINDOW")"
    sleep 0.05
  done
  xdotool key --window "$WINDOW" $KEYS
  ;;
*) echo "pcs_test.sh: unknown mode $mode" >&2; exit 2 ;;
esac
