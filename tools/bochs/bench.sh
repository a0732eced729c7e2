#!/usr/bin/env bash
# Runs BENCH.COM on Bochs and prints its figures, as tools/dosbox/bench.sh
# does for DOSBox. Bochs's clock is its own: 10 million instructions (and
# rep iterations) a second of emulated time, so the BIOS ticks BENCH.COM
# counts are instruction counts, the same on every run and machine.
#
#   tools/bochs/bench.sh build/dos/modex/BENCH.COM
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bench=${1:?usage: bench.sh BENCH.COM}
out=$(mktemp /tmp/bochs-bench.XXXXXX)
trap 'rm -f "$out"' EXIT
"$here/run.sh" --quiet --timeout 600 --stdout "$out" "$bench"
echo "# $(bochs --help 2>&1 | grep -o 'Bochs x86 Emulator [0-9.]*' | head -1), ips 10000000, clock sync=none"
tr -d '\r' < "$out"
