# shellcheck shell=bash
# Waiting for what the DOSBox window shows, for the commands that
# tools/dosbox/run.sh runs (--at) with DISPLAY and WINDOW set. Sourced.
# Every wait has a deadline and says on expiry what the window showed.
#
#   window_shot FILE W H          the window now, brought back by DOSBox's
#                                 whole factors to WxH, to FILE; status 1
#                                 (the reason in $why) when there is none
#   await_frame NAME EXPECTED SEC screenshots until one equals EXPECTED
#                                 (a PNG), pixel for pixel, within SEC s
#   await_rest NAME BEFORE SEC    screenshots until the window differs from
#                                 the PNG BEFORE and two taken 0.3 s apart
#                                 are equal, within SEC s; the picture is
#                                 left in $shots/NAME.png
# Screenshots go to the folder $shots (set by the caller): NAME.png, and
# NAME-window.png as the window showed it.

# now_ms: the runners' own (tools/pc.sh)
source "$(dirname "${BASH_SOURCE[0]}")/../../tools/pc.sh"

window_shot() {
  local file=$1 w=$2 h=$3 full=${1%.png}-window.png ww wh err
  if ! err=$(timeout 20 import -window "$WINDOW" "$full" 2>&1); then
    why="no screenshot of window $WINDOW within 20 s: $err"
    return 1
  fi
  read -r ww wh < <(identify -format '%w %h\n' "$full")
  if [ $((ww % w)) -ne 0 ] || [ $((wh % h)) -ne 0 ]; then
    why="the DOSBox window is ${ww}x${wh}, not whole multiples of ${w}x${h}"
    return 1
  fi
  convert "$full" -sample "${w}x${h}!" -depth 8 "PNG24:$file"
}

# differing A B: how many pixels of two PNGs differ
differing() { compare -metric AE "$1" "$2" null: 2>&1 || true; }

await_frame() {
  local name=$1 expected=$2 seconds=$3 w h count deadline shot
  read -r w h < <(identify -format '%w %h\n' "$expected")
  # shellcheck disable=SC2154  # shots: the folder the sourcing script names
  shot=$shots/$name.png
  deadline=$(($(now_ms) + seconds * 1000))
  while :; do
    if window_shot "$shot" "$w" "$h"; then
      count=$(differing "$expected" "$shot")
      [ "$count" = 0 ] && return 0
      why="$count of $((w * h)) pixels differ from $expected ($shot)"
    fi
    if [ "$(now_ms)" -ge $deadline ]; then
      echo "FAIL: after $seconds s the DOSBox window still does not show $name: $why"
      return 1
    fi
    sleep 0.1
  done
}

await_rest() {
  local name=$1 before=$2 seconds=$3 w h deadline shot again
  read -r w h < <(identify -format '%w %h\n' "$before")
  shot=$shots/$name.png again=$shots/$name-again.png
  deadline=$(($(now_ms) + seconds * 1000))
  while :; do
    if window_shot "$shot" "$w" "$h"; then
      if [ "$(differing "$before" "$shot")" = 0 ]; then
        why="it still shows $before"
      else
        sleep 0.3
        if window_shot "$again" "$w" "$h"; then
          [ "$(differing "$shot" "$again")" = 0 ] && return 0
          why="it still changes ($shot, $again)"
        fi
      fi
    fi
    if [ "$(now_ms)" -ge $deadline ]; then
      echo "FAIL: after $seconds s the DOSBox window has not come to rest on a new picture ($name): $why"
      return 1
    fi
    sleep 0.1
  done
}
