#!/usr/bin/env bash
# Shows one of the program's large windows under a virtual X server and saves its picture:
#   window-screenshot.sh main   the lobby window with rooms, users and formatted chat lines
#   window-screenshot.sh room   the room window with users, a talker and formatted chat lines
# The picture is build/<name>.png.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
case "${1:-}" in
  main) suite=MainScreenshot; variable=TRELWYN_MAIN_SCREENSHOT ;;
  room) suite=RoomScreenshot; variable=TRELWYN_ROOM_SCREENSHOT ;;
  *) echo "usage: $0 main|room" >&2; exit 2 ;;
esac
name=$1
build=${TRELWYN_BUILD_DIR:-build}
prog="$build/tests/test_windows"
if [ ! -x "$prog" ]; then
  cmake -S . -B "$build" -G Ninja >/dev/null
  cmake --build "$build" -j 4 --target test_windows
fi
out=$(cd "$build" && pwd)
log="$out/$name-screenshot.log"
rm -f "$out/$name.png"
export LSAN_OPTIONS="suppressions=$top/scripts/lsan.supp:print_suppressions=0"
export XDG_RUNTIME_DIR=$(mktemp -d)
chmod 700 "$XDG_RUNTIME_DIR"
timeout 120 xvfb-run -a -s "-screen 0 1280x1024x24" env QT_QPA_PLATFORM=xcb \
  "$variable=$out/$name.png" "$prog" --gtest_filter="$suite.*" >"$log" 2>&1 || true
rm -rf "$XDG_RUNTIME_DIR"
grep -q "\[  PASSED  \] 1 test" "$log" || { cat "$log" >&2; exit 1; }
[ -s "$out/$name.png" ] || { echo "$name-screenshot: no picture" >&2; exit 1; }
echo "$name-screenshot: $out/$name.png"
