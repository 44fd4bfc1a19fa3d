#!/usr/bin/env bash
# Shows the logon window in each of the five styles, and the registration window, under a
# virtual X server and saves build/logon-<style>.png, build/logon-lobbylist.png (the lobby box's
# list open) and build/newuser.png.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
build=${TRELWYN_BUILD_DIR:-build}
prog="$build/tests/test_core"
if [ ! -x "$prog" ]; then
  cmake -S . -B "$build" -G Ninja >/dev/null
  cmake --build "$build" -j 4 --target test_core
fi
out=$(cd "$build" && pwd)
log="$out/logon-screenshot.log"
rm -f "$out"/logon-*.png "$out/newuser.png"
export LSAN_OPTIONS="suppressions=$top/scripts/lsan.supp:print_suppressions=0"
export XDG_RUNTIME_DIR=$(mktemp -d)
chmod 700 "$XDG_RUNTIME_DIR"
timeout 120 xvfb-run -a -s "-screen 0 1024x768x24" env QT_QPA_PLATFORM=xcb \
  TRELWYN_LOGON_SCREENSHOT="$out" "$prog" --gtest_filter=LogonScreenshot.* >"$log" 2>&1 || true
rm -rf "$XDG_RUNTIME_DIR"
grep -q "\[  PASSED  \] 1 test" "$log" || { cat "$log" >&2; exit 1; }
for style in DeepBlue MacOS WinXP Protein BlueGlass; do
  [ -s "$out/logon-$style.png" ] || { echo "logon-screenshot: no picture for $style" >&2; exit 1; }
done
[ -s "$out/newuser.png" ] || { echo "logon-screenshot: no registration picture" >&2; exit 1; }
[ -s "$out/logon-lobbylist.png" ] || { echo "logon-screenshot: no lobby list picture" >&2; exit 1; }
echo "logon-screenshot: $out/logon-<style>.png, $out/newuser.png"
