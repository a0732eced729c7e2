#!/usr/bin/env bash
# A window run on a host whose sound library finds no sound card (ALSA
# with an empty configuration, so that every host fails alike): the run
# goes on without sound, and standard error has the runner's one line
# "no sound: ..." and nothing of the library's own.
#
#   nosound_test.sh PROGRAM WORK      (tones: two tones, then it ends)
#
# Exit status 77 (skipped) when Xvfb or xdotool is missing.
set -euo pipefail
program=${1:?program}; work=${2:?work folder}
here=$(cd "$(dirname "$0")/../.." && pwd)
for tool in Xvfb xdotool; do
  command -v $tool >/dev/null || { echo "SKIPPED: $tool is not installed"; exit 77; }
done
fail() { echo "FAIL: $*" >&2; exit 1; }
rm -rf "$work"
mkdir -p "$work"
unset WAYLAND_DISPLAY
source "$here/tools/xvfb.sh"
trap stop_xvfb EXIT
start_xvfb "$work" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
: >"$work/empty.conf"
export ALSA_CONFIG_PATH="$work/empty.conf" SDL_AUDIODRIVER=alsa
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
status=0
timeout 60 "$program" --window >/dev/null 2>"$work/stderr" || status=$?
[ $status -eq 0 ] || fail "status $status: $(cat "$work/stderr")"
name=$(basename "$program")
[ "$(wc -l <"$work/stderr")" -eq 1 ] && grep -q "^$name: no sound: " "$work/stderr" ||
  fail "standard error is not the one line '$name: no sound: ...':
$(cat "$work/stderr")"
echo "no sound card: the run ended with status 0 and one line: $(cat "$work/stderr")"
