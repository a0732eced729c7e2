#!/usr/bin/env bash
# The DOS platform's own checks in DOSBox: PCTEST.COM (machine interface,
# start-up code, driver call entries) must pass every case, and BYTES.COM
# redirected to a file must give every byte value unchanged.
#
#   tools/dosbox/platform-test.sh build/dos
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
exit $failed
