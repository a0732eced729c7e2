# shellcheck shell=bash
# What every DOS test script checks before it runs a program on a PC.
# Sourced.
#
#   need_pc COMMAND PACKAGES  the PC's program must be there, else status 77
#                             (skipped); PACKAGES says which Debian packages
#                             bring it, e.g. "Debian package dosbox"
#   need_com FILE             the .COM file must have been built, else
#                             status 1
#   fresh_work DIR            DIR there and empty
#   compare_dumps PC WHERE PC_DUMP PC_STATUS DUMP STATUS [--allow ...]
#                             the virtual PC's dump PC_DUMP against the one
#                             PC made (DOSBox, QEMU, Bochs), byte for byte
#                             but the allowed differences (dos-dump-diff,
#                             $DOS_DUMP_DIFF), and both programs' statuses 0;
#                             ends the script with the verdict. WHERE: "in
#                             DOSBox", "on QEMU" for the message.

# now_ms and the other helpers of the test PCs' runners
source "$(dirname "${BASH_SOURCE[0]}")/../../tools/pc.sh"

need_pc() {
  if ! command -v "$1" >/dev/null; then
    echo "SKIPPED: $1 is not installed ($2, which ./test.sh installs)"
    exit 77
  fi
}

need_com() {
  if [ ! -f "$1" ]; then
    echo "FAIL: $1 is missing: build the DOS programs first (cmake --build <build> --target dos)"
    exit 1
  fi
}

fresh_work() {
  rm -rf "$1"
  mkdir -p "$1"
}

compare_dumps() {
  local pc=$1 where=$2 pc_dump=$3 pc_status=$4 dump=$5 status=$6 diff_status=0
  shift 6
  echo "dumps: virtual PC $pc_dump, $pc $dump"
  "$DOS_DUMP_DIFF" "$pc_dump" "$dump" --machine "$pc" "$@" || diff_status=$?
  if [ "$pc_status" -ne 0 ] || [ "$status" -ne 0 ]; then
    echo "FAIL: the program ended with status $pc_status on the virtual PC, $status $where"
    exit 1
  fi
  exit $diff_status
}
