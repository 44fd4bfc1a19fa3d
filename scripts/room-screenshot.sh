#!/usr/bin/env bash
# Shows the room window with users, a talker and formatted chat lines under a virtual X server and
# saves build/room.png.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
build=${TRELWYN_BUILD_DIR:-build}
prog="$build/tests/test_windows"
if [ ! -x "$prog" ]; then
  cmake -S . -B "$build" -G Ninja >/dev/null
  cmake --build "$build" -j 4 --target test_windows
fi
out=$(cd "$build" && pwd)
log="$out/room-screenshot.log"
rm -f "$out/room.png"
export LSAN_OPTIONS="suppressions=$top/scripts/lsan.supp:print_suppressions=0"
export XDG_RUNTIME_DIR=$(mktemp -d)
chmod 700 "$XDG_RUNTIME_DIR"
timeout 120 xvfb-run -a -s "-screen 0 1280x1024x24" env QT_QPA_PLATFORM=xcb \
  TRELWYN_ROOM_SCREENSHOT="$out/room.png" "$prog" --gtest_filter=RoomScreenshot.* >"$log" 2>&1 || true
rm -rf "$XDG_RUNTIME_DIR"
grep -q "\[  PASSED  \] 1 test" "$log" || { cat "$log" >&2; exit 1; }
[ -s "$out/room.png" ] || { echo "room-screenshot: no picture" >&2; exit 1; }
echo "room-screenshot: $out/room.png"
