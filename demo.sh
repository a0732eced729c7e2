#!/usr/bin/env bash
# Runs the demonstration program on the virtual PC: in a window where
# there is a display, otherwise headless, writing its pictures to
# modex-out/ (or the folder given with --out). Options pass through to
# modex-demo as it takes them (build/modex-demo --help), e.g. --headless,
# --no-mouse, --out DIR or --out=DIR; one that only a headless run takes
# (--mouse, --out, --timeout) means --headless. The build's progress goes
# to standard error, so that standard output is the program's alone.
#
# ./demo.sh --web [PORT] builds the demo's page (build-web, emscripten),
# serves it on the loopback address (port PORT, default a free one) and
# prints its address, until interrupted.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)

for arg in "$@"; do
  [ "$arg" = -- ] && break
  if [ "$arg" = -h ] || [ "$arg" = --help ]; then
    cat <<EOF
Usage: ./demo.sh [OPTION...]
Builds and runs the demonstration program on the virtual PC. It installs
the Debian packages the build needs when they are missing (scripts/setup.sh,
with sudo), configures $root/build on its first run and builds modex-demo
there, each run rebuilding what changed. Then it runs build/modex-demo: in
a window where there is a display (\$DISPLAY or \$WAYLAND_DISPLAY),
otherwise headless, its pictures in $root/modex-out unless --out says
where. An option that only a headless run takes (--mouse, --out,
--timeout) means --headless. The build's progress goes to standard error;
standard output is the program's alone.

The options are modex-demo's, passed on as they are:
EOF
    if [ -x "$root/build/modex-demo" ]; then
      "$root/build/modex-demo" --help | sed '1,/^$/d'
    else
      echo "  (build/modex-demo --help lists them once a first run has built it)"
    fi
    exit 0
  fi
done

source "$(dirname "$0")/scripts/setup.sh"
if [ "${1:-}" = --web ]; then
  port=${2:-0}
  [[ $port =~ ^[0-9]+$ ]] && [ $# -le 2 ] || { echo "usage: ./demo.sh --web [PORT]" >&2; exit 2; }
  modex_install "${MODEX_BUILD_PACKAGES[@]}"
  modex_install_web
  modex_configure_web "$MODEX_ROOT/build-web"
  echo "demo.sh: building the page in $MODEX_ROOT/build-web" >&2
  cmake --build "$MODEX_ROOT/build-web" --target modex-demo -j "$MODEX_JOBS" >&2
  # the address of the page itself, from the server's line
  node "$MODEX_ROOT/web/serve.mjs" "$MODEX_ROOT/build-web" "$port" |
    while IFS= read -r line; do
      printf '%s\n' "$line"
      case $line in
      *' at http'*) url=${line##* at }
        printf 'open %smodex-demo.html (scripted: %smodex-demo.html?script=default.mouse); Ctrl-C ends it\n' "$url" "$url" ;;
      esac
    done
  # the server's end is the script's: the demo is not run after it
  exit "${PIPESTATUS[0]}"
fi
modex_install "${MODEX_BUILD_PACKAGES[@]}"
if [ ! -f "$MODEX_ROOT/build/CMakeCache.txt" ]; then
  echo "demo.sh: configuring $MODEX_ROOT/build" >&2
  modex_configure "$MODEX_ROOT/build" RelWithDebInfo
fi
echo "demo.sh: building modex-demo in $MODEX_ROOT/build" >&2
cmake --build "$MODEX_ROOT/build" --target modex-demo -j "$MODEX_JOBS" >&2

mode="" out=0
for arg in "$@"; do
  case $arg in
  --window | --headless) mode=$arg ;;
  --out | --out=*) out=1; mode=${mode:---headless} ;;
  --mouse | --mouse=* | --timeout | --timeout=*) mode=${mode:---headless} ;;
  --) break ;;
  esac
done
if [ -z "$mode" ] && [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  mode=--headless
fi
args=()
[ "$mode" = --headless ] && args+=(--headless)
[ "$mode" = --headless ] && [ $out -eq 0 ] && args+=(--out "$MODEX_ROOT/modex-out")
exec "$MODEX_ROOT/build/modex-demo" "${args[@]}" "$@"
