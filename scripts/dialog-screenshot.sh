#!/usr/bin/env bash
# Shows the font dialog, the create-room dialog, the user information window (own and another
# user's), the about box, the system-message window and the private-message window under a
# virtual X server and saves build/sfont.png, newroom.png, info-own.png, info-other.png,
# about.png, sysmsg.png and msg.png.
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
log="$out/dialog-screenshot.log"
shots="sfont newroom info-own info-other about sysmsg msg"
for s in $shots; do rm -f "$out/$s.png"; done
export LSAN_OPTIONS="suppressions=$top/scripts/lsan.supp:print_suppressions=0"
export XDG_RUNTIME_DIR=$(mktemp -d)
chmod 700 "$XDG_RUNTIME_DIR"
timeout 120 xvfb-run -a -s "-screen 0 1024x768x24" env QT_QPA_PLATFORM=xcb \
  TRELWYN_DIALOG_SCREENSHOT="$out" "$prog" --gtest_filter=DialogScreenshot.* >"$log" 2>&1 || true
rm -rf "$XDG_RUNTIME_DIR"
grep -q "\[  PASSED  \] 1 test" "$log" || { cat "$log" >&2; exit 1; }
for s in $shots; do
  [ -s "$out/$s.png" ] || { echo "dialog-screenshot: no picture $s.png" >&2; exit 1; }
done
echo "dialog-screenshot: $out/{sfont,newroom,info-own,info-other,about,sysmsg,msg}.png"
