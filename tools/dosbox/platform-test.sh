#!/usr/bin/env bash
# The DOS platform's own checks in DOSBox: PCTEST.COM (machine interface,
# start-up code, driver call entries) must pass every case, BYTES.COM
# redirected to a file must give every byte value unchanged, and under
# Xvfb DOSBox's mouse driver must reach MOUSECB.COM's handler through its
# farhandler() entry with the pointer moved and the left button clicked
# (both done again every half second until the program has seen them and
# ended, at most a minute).
#
#   tools/dosbox/platform-test.sh build/dos/modex
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
dos=${1:?usage: platform-test.sh DOS-BUILD-FOLDER}
work=$(mktemp -d /tmp/dosbox-platform.XXXXXX)
trap 'rm -rf "$work"' EXIT
failed=0

status=0
"$here/run.sh" --quiet --timeout 60 --dir "$work/pctest" --stdout OUT.TXT "$dos/PCTEST.COM" || status=$?
tr -d '\r' < "$work/pctest/OUT.TXT" | grep -v '^ok ' || true
if [ $status -ne 0 ] || ! grep -q '^all passed' "$work/pctest/OUT.TXT"; then
  echo "PCTEST.COM: exit status $status"; failed=1
else
  echo "PCTEST.COM: $(grep -c '^ok ' "$work/pctest/OUT.TXT") cases passed"
fi

"$here/run.sh" --quiet --timeout 60 --dir "$work/bytes" --stdout OUT.BIN "$dos/BYTES.COM"
{ for ((v = 0; v < 256; v++)); do printf "\\$(printf %03o $v)"; done
  for ((v = 255; v >= 0; v--)); do printf "\\$(printf %03o $v)"; done; } > "$work/want.bin"
if cmp "$work/want.bin" "$work/bytes/OUT.BIN"; then
  echo "BYTES.COM > OUT.BIN: all 512 bytes as written"
else
  failed=1
fi
if command -v Xvfb >/dev/null && command -v xdotool >/dev/null; then
  status=0
  # The pointer moved and clicked over and over until the program, which
  # ends once it has seen both, has closed its window (DOSBox ends with it).
  poke='for _ in $(seq 120); do xdotool mousemove --window $WINDOW 50 50 &&'
  poke+=' xdotool mousemove --window $WINDOW 200 150 && xdotool click 1 || exit 0;'
  poke+=' xdotool getwindowname $WINDOW >/dev/null 2>&1 || exit 0; sleep 0.5; done'
  "$here/run.sh" --quiet --x11 --timeout 90 --dir "$work/mousecb" --stdout OUT.TXT \
    --at "0:$poke" "$dos/MOUSECB.COM" || status=$?
  events=$(tr -d '\r' < "$work/mousecb/OUT.TXT" | sed -n 's/^events //p')
  if [ $status -eq 0 ] && [ $((0x${events:-0} & 3)) -eq 3 ]; then
    echo "MOUSECB.COM: driver calls for movement and the left button: $(tr -d '\r' < "$work/mousecb/OUT.TXT" | head -1)"
  else
    echo "MOUSECB.COM: exit status $status"; cat "$work/mousecb/OUT.TXT"; failed=1
  fi
else
  echo "MOUSECB.COM: skipped (no Xvfb or xdotool)"
fi
exit $failed
