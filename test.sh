#!/usr/bin/env bash
# Runs every test: the host suites in a normal and a sanitizer build, and
# the DOS suites, which build the DOS programs and run them in DOSBox, on
# QEMU and on Bochs; the runner's window test and its bound in host time
# also in a thread sanitizer build; the pages in headless Chromium.
#
#   ./test.sh                 everything (what CI runs, .ci/run)
#   ./test.sh --only PART     one part, with only the builds it needs:
#       host      the host suites of build (no PC, window or browser)
#       san       the host suites under the address and undefined-
#                 behaviour sanitizers (build-san)
#       tsan      the runner's window and its bound in host time (the
#                 watchdog) under the thread sanitizer (build-tsan)
#       web       the pages in headless Chromium (build-web, beside build)
#       LABEL     the tests of build with the ctest label LABEL: dos,
#                 dosbox, qemu, bochs, window, fuzz, style (the DOS
#                 programs are built for dos, dosbox, qemu and bochs)
#   ./test.sh --help          this text
#
# MODEX_JOBS sets the parallel jobs (default: one per processor). Warnings
# are errors here, not in a user's build.
set -euo pipefail

only=""
while [ $# -gt 0 ]; do
  case $1 in
    -h|--help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    --only)
      [ $# -ge 2 ] || { echo "test.sh: --only needs a part (./test.sh --help)" >&2; exit 2; }
      only=$2; shift 2 ;;
    *) echo "test.sh: unknown argument $1 (./test.sh --help)" >&2; exit 2 ;;
  esac
done
case $only in
  ""|host|san|tsan|web|dos|dosbox|qemu|bochs|window|fuzz|style) ;;
  *) echo "test.sh: no part $only (./test.sh --help)" >&2; exit 2 ;;
esac
part() { [ -z "$only" ] || [ "$only" = "$1" ]; }
dos_part() { [ -z "$only" ] || [[ $only =~ ^(dos|dosbox|qemu|bochs)$ ]]; }

source "$(dirname "$0")/scripts/setup.sh"
modex_install "${MODEX_BUILD_PACKAGES[@]}"
if dos_part || part window; then modex_install "${MODEX_DOS_PACKAGES[@]}"; fi
if part web; then modex_install_web; fi

build() {  # DIR TYPE [TARGETS...]: configured and built
  local dir=$1 type=$2
  shift 2
  modex_configure "$MODEX_ROOT/$dir" "$type" -DMODEX_WERROR=ON -DMODEX_TESTS=ON
  if [ $# -gt 0 ]; then
    cmake --build "$MODEX_ROOT/$dir" --target "$@" -j "$MODEX_JOBS"
  else
    cmake --build "$MODEX_ROOT/$dir" -j "$MODEX_JOBS"
  fi
}

if [ "$only" != san ] && [ "$only" != tsan ]; then
  build build RelWithDebInfo
fi
if dos_part; then
  cmake --build "$MODEX_ROOT/build" --target dos -j "$MODEX_JOBS"
fi
if part san; then
  build build-san Sanitize
fi
if part tsan || part window; then
  # the thread sanitizer build: only what the window test and the watchdog's run
  build build-tsan Tsan modex-demo keytest dodge close-window cover-window watchdog_test spinhard
fi
if part web; then
  # the pages, compared with the native runner of build
  modex_configure_web "$MODEX_ROOT/build-web" -DMODEX_WERROR=ON -DMODEX_NATIVE_BUILD="$MODEX_ROOT/build"
  cmake --build "$MODEX_ROOT/build-web" -j "$MODEX_JOBS"
fi

run() { ctest --output-on-failure -j "$MODEX_JOBS" --test-dir "$@"; }
# the watchdog's tests, stopped at the thread sanitizer's first report
tsan_watchdog() {
  TSAN_OPTIONS="halt_on_error=1 ${TSAN_OPTIONS:-}" \
    ctest --test-dir "$MODEX_ROOT/build-tsan" --output-on-failure -L '^watchdog$'
}
case $only in
  "")
    echo "== host and DOS suites"
    run "$MODEX_ROOT/build"
    echo "== host suites under the address and undefined-behaviour sanitizers"
    run "$MODEX_ROOT/build-san" -LE dos
    echo "== the runner's window and its bound in host time under the thread sanitizer"
    ctest --test-dir "$MODEX_ROOT/build-tsan" --output-on-failure -L window
    tsan_watchdog
    echo "== the pages in headless Chromium"
    run "$MODEX_ROOT/build-web" -L web ;;
  host) run "$MODEX_ROOT/build" -LE 'dos|web|window|qemu|bochs|dosbox' ;;
  san) run "$MODEX_ROOT/build-san" -LE dos ;;
  tsan)
    ctest --test-dir "$MODEX_ROOT/build-tsan" --output-on-failure -L window
    tsan_watchdog ;;
  web) run "$MODEX_ROOT/build-web" -L web ;;
  window)
    ctest --test-dir "$MODEX_ROOT/build" --output-on-failure -L '^window$'
    ctest --test-dir "$MODEX_ROOT/build-tsan" --output-on-failure -L '^window$' ;;
  *) run "$MODEX_ROOT/build" -L "^$only\$" ;;
esac
