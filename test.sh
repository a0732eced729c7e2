#!/usr/bin/env bash
# Runs every test: the host suites in a normal and a sanitizer build, and
# the DOS suites, which build the DOS programs and run them in DOSBox; the
# runner's window test also in a thread sanitizer build.
set -euo pipefail
source "$(dirname "$0")/scripts/setup.sh"
modex_install "${MODEX_BUILD_PACKAGES[@]}" "${MODEX_DOS_PACKAGES[@]}"
modex_install_web

# warnings are errors here, not in a user's build
modex_configure "$MODEX_ROOT/build" RelWithDebInfo -DMODEX_WERROR=ON -DMODEX_TESTS=ON
modex_configure "$MODEX_ROOT/build-san" Sanitize -DMODEX_WERROR=ON -DMODEX_TESTS=ON
modex_configure "$MODEX_ROOT/build-tsan" Tsan -DMODEX_WERROR=ON -DMODEX_TESTS=ON
cmake --build "$MODEX_ROOT/build" -j "$MODEX_JOBS"
cmake --build "$MODEX_ROOT/build" --target dos -j "$MODEX_JOBS"
cmake --build "$MODEX_ROOT/build-san" -j "$MODEX_JOBS"
# the thread sanitizer build: only what the window test runs
cmake --build "$MODEX_ROOT/build-tsan" --target modex-demo keytest dodge close-window cover-window -j "$MODEX_JOBS"
# the pages, compared with the native runner of build
modex_configure_web "$MODEX_ROOT/build-web" -DMODEX_WERROR=ON -DMODEX_NATIVE_BUILD="$MODEX_ROOT/build"
cmake --build "$MODEX_ROOT/build-web" -j "$MODEX_JOBS"

echo "== host and DOS suites"
ctest --test-dir "$MODEX_ROOT/build" --output-on-failure -j "$MODEX_JOBS"
echo "== host suites under the address and undefined-behaviour sanitizers"
ctest --test-dir "$MODEX_ROOT/build-san" --output-on-failure -j "$MODEX_JOBS" -LE dos
echo "== the runner's window under the thread sanitizer"
ctest --test-dir "$MODEX_ROOT/build-tsan" --output-on-failure -L window
echo "== the pages in headless Chromium"
ctest --test-dir "$MODEX_ROOT/build-web" --output-on-failure -j "$MODEX_JOBS" -L web
