#!/usr/bin/env bash
# Shows skinned windows under a virtual X server and saves a screenshot of the whole screen to
# build/skin-screenshot.png (the rounded window regions show against the black root window).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
build=${TRELWYN_BUILD_DIR:-build}
prog="$build/tests/test_skin"
if [ ! -x "$prog" ]; then
  cmake -S . -B "$build" -G Ninja >/dev/null
  cmake --build "$build" -j 6 --target test_skin
fi
out="$build/skin-screenshot.png"
ready="$out.ready"
rm -f "$out" "$ready"
export LSAN_OPTIONS="suppressions=$top/scripts/lsan.supp:print_suppressions=0"
export PROG="$prog" OUT="$out" READY="$ready"
# The test program writes the ready file once its windows have painted; on a busy machine
# that can take a while, so the picture waits for it (up to 40 s).
timeout 80 xvfb-run -a -s "-screen 0 1024x768x24" sh -c '
  QT_QPA_PLATFORM=xcb TRELWYN_SKIN_SCREENSHOT=4 TRELWYN_SKIN_READY="$READY" "$PROG" \
    --gtest_filter=SkinScreenshot.* >"$OUT.log" 2>&1 &
  pid=$!
  i=0
  while [ ! -e "$READY" ] && [ $i -lt 400 ] && kill -0 $pid 2>/dev/null; do
    sleep 0.1
    i=$((i + 1))
  done
  [ -e "$READY" ] && import -window root "$OUT"
  wait $pid'
rm -f "$ready"
if [ ! -s "$out" ]; then
  echo "skin-screenshot: no screenshot taken" >&2
  exit 1
fi
grep -q "\[  PASSED  \] 1 test" "$out.log" || { cat "$out.log" >&2; exit 1; }
echo "skin-screenshot: $out"
