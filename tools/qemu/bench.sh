#!/usr/bin/env bash
# Runs BENCH.COM on QEMU (TCG, SeaBIOS: the BIOS clock follows the host's)
# and prints its figures, as tools/dosbox/bench.sh does for DOSBox.
#
#   tools/qemu/bench.sh build/dos/modex/BENCH.COM
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bench=${1:?usage: bench.sh BENCH.COM}
out=$(mktemp /tmp/qemu-bench.XXXXXX)
trap 'rm -f "$out"' EXIT
"$here/run.sh" --quiet --timeout 300 --stdout "$out" "$bench"
echo "# $(${QEMU:-qemu-system-i386} --version | head -1), TCG, host clock"
# BENCH.COM counts a tick as Bochs's 549,254 instructions: its instructions
# an access mean nothing on this PC
tr -d '\r' < "$out" | sed 's/ bochs-instructions\/access [0-9.]*$//'
