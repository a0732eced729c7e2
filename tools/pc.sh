# shellcheck shell=bash
# What the test PCs' runners (tools/dosbox/run.sh, tools/qemu/run.sh,
# tools/bochs/run.sh) share, sourced by each after `set -euo pipefail`:
# the usage text and errors with status 2, the checks of an option's
# value, stopping a process they started, and the time that has passed.

# The comment block at the top of the sourcing script, its usage text: on
# standard output when asked for (--help, then status 0), else on standard
# error with status 2.
help() { sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; }
usage() { help >&2; exit 2; }

# A usage error: one line naming the runner, status 2.
die() { echo "run.sh: $1" >&2; exit 2; }

# Called as `need_value "$@"` for an option that takes a value: the option
# without one is a usage error (status 2), not an unbound $2.
need_value() { [ $# -ge 2 ] || die "$1 needs a value"; }

# Whether $1 is a number of seconds: digits, a decimal point and more.
seconds() { [[ $1 =~ ^[0-9]+(\.[0-9]+)?$ ]]; }

# Milliseconds of the wall clock.
now_ms() { local t=$EPOCHREALTIME; echo $((${t/[.,]/} / 1000)); }

# Whether more than $1 seconds have passed since $start (date +%s.%N).
# shellcheck disable=SC2154  # start: set by the runner that sources this
elapsed_over() { awk -v a="$(date +%s.%N)" -v b="$start" -v t="$1" 'BEGIN { exit !(a - b > t) }'; }

# Process $1 asked to end, and made to if it has not within 5 s; then
# reaped. Nothing to do for an empty pid.
stop_process() {
  local pid=$1
  [ -n "$pid" ] || return 0
  kill "$pid" 2>/dev/null || true
  for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}
