#!/usr/bin/env bash
# Runs the tests that need a real X server (the system-wide hot keys, the capture of the window
# in front) under a virtual one with Qt's xcb platform. Under ctest, which runs offscreen, they
# are skipped; here every one of them must run and pass. Build folder: TRELWYN_BUILD_DIR (build/).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
build=${TRELWYN_BUILD_DIR:-build}
prog="$build/tests/test_windows"
if [ ! -x "$prog" ]; then
  cmake -S . -B "$build" -G Ninja >/dev/null
  cmake --build "$build" -j 4 --target test_windows
fi
log="$build/x11-tests.log"
runtime=$(mktemp -d)
chmod 700 "$runtime"
status=0
LSAN_OPTIONS="suppressions=$top/scripts/lsan.supp:print_suppressions=0" \
  XDG_RUNTIME_DIR="$runtime" timeout 300 xvfb-run -a -s "-screen 0 1024x768x24" \
  env QT_QPA_PLATFORM=xcb "$prog" --gtest_filter='X11*' >"$log" 2>&1 || status=$?
rm -rf "$runtime"
if [ "$status" -ne 0 ] || ! grep -q '\[  PASSED  \]' "$log" || grep -q '\[  SKIPPED \]' "$log"; then
  cat "$log" >&2
  echo "desktop tests failed (or were skipped) under Xvfb" >&2
  exit 1
fi
grep '\[  PASSED  \]' "$log"
