# shellcheck shell=bash
# A private Xvfb server for one run, sourced by the runners and tests that
# photograph a window (tools/dosbox/run.sh, tests/window/window_test.sh):
# not a command, but two functions for a bash script to source,
#     source tools/xvfb.sh
#     start_xvfb "$dir" || exit 1; ...; stop_xvfb
# Run as a command, it says so and ends with status 2 (0 for --help).
#
#   start_xvfb DIR   starts a server, its display number and log in DIR;
#                    sets DISPLAY and xvfb_pid. It counts as started once a
#                    client can talk to it; status 1 if that takes over 10 s.
#   stop_xvfb        ends it, if one runs.

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  case ${1:-} in
    -h|--help) sed -n '2,/^$/p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "xvfb.sh: not a command; source it from a bash script (xvfb.sh --help)" >&2; exit 2 ;;
  esac
fi

xvfb_pid=

start_xvfb() {
  local dir=$1
  rm -f "$dir/display"
  exec 3>"$dir/display"
  # -noreset: the server stays as it is when its last client leaves; a
  # reset then would refuse the clients that connect meanwhile
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset >"$dir/xvfb.log" 2>&1 &
  xvfb_pid=$!
  exec 3>&-
  for _ in $(seq 100); do [ -s "$dir/display" ] && break; sleep 0.05; done
  [ -s "$dir/display" ] || return 1
  DISPLAY=":$(head -1 "$dir/display")"
  export DISPLAY
  for _ in $(seq 100); do
    xdotool getdisplaygeometry >/dev/null 2>&1 && return 0
    sleep 0.05
  done
  return 1
}

stop_xvfb() {
  [ -n "$xvfb_pid" ] && { kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; } || true
  xvfb_pid=
}
