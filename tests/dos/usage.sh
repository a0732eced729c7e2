#!/usr/bin/env bash
# The test PCs' runners on a bad command line: each option that takes a
# value, given without one, and an unknown option are usage errors, status
# 2 with one line naming the option; none starts its PC.
#
#   usage.sh ROOT
set -uo pipefail
root=${1:?usage: usage.sh ROOT}
fail=0
check() {  # RUNNER ARGS...: status 2 and a line naming the problem
  local runner=$1 status err
  shift
  err=$("$root/tools/$runner/run.sh" "$@" 2>&1 >/dev/null)
  status=$?
  if [ $status -ne 2 ] || ! grep -q "^run.sh: .*${*: -1}" <<<"$err"; then
    echo "FAIL: $runner/run.sh $*: status $status, said: $(head -1 <<<"$err")"
    fail=1
  fi
}
for o in --dir --stdout --cycles --timeout --shot --capture --at --pointer; do check dosbox "$o"; done
for o in --stdout --shot --timeout --boot --dir; do check qemu "$o"; done
for o in --stdout --shot --on --timeout --boot --dir; do check bochs "$o"; done
for r in dosbox qemu bochs; do check "$r" --bogus; done
# --help asked for: the text on standard output, nothing on standard error, status 0
for r in dosbox qemu bochs; do
  out=$("$root/tools/$r/run.sh" --help 2>"${TMPDIR:-/tmp}/usage-err.$$")
  status=$?
  if [ $status -ne 0 ] || [ -s "${TMPDIR:-/tmp}/usage-err.$$" ] || ! grep -q "tools/$r/run.sh \[options\]" <<<"$out"; then
    echo "FAIL: $r/run.sh --help: status $status, $(wc -c <"${TMPDIR:-/tmp}/usage-err.$$") bytes on standard error"
    fail=1
  fi
  rm -f "${TMPDIR:-/tmp}/usage-err.$$"
done
[ $fail -eq 0 ] && echo "PASS: every runner's missing values and unknown options end with status 2, --help with 0"
exit $fail
