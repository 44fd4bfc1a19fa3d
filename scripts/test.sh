#!/usr/bin/env bash
# Builds and runs every test: the normal build, the same tests under AddressSanitizer and
# UndefinedBehaviorSanitizer, short libFuzzer runs, and one pass of the benchmarks.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
"$top/scripts/install-deps.sh"

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen
export LSAN_OPTIONS="suppressions=$top/scripts/lsan.supp:print_suppressions=0"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

step() { printf '\n== %s\n' "$*"; }

step "build (RelWithDebInfo)"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs"

step "tests"
ctest --test-dir build -j "$jobs" --output-on-failure --no-tests=error | tee build/ctest.log

step "skin screenshot (Xvfb)"
TRELWYN_BUILD_DIR=build "$top/scripts/screenshot.sh" skin

step "logon and registration screenshots (Xvfb)"
TRELWYN_BUILD_DIR=build "$top/scripts/screenshot.sh" logon

step "dialog screenshots (Xvfb)"
TRELWYN_BUILD_DIR=build "$top/scripts/screenshot.sh" dialogs

step "lobby window screenshot (Xvfb)"
TRELWYN_BUILD_DIR=build "$top/scripts/screenshot.sh" main

step "room window screenshot (Xvfb)"
TRELWYN_BUILD_DIR=build "$top/scripts/screenshot.sh" room

step "room video screenshot (Xvfb)"
TRELWYN_BUILD_DIR=build "$top/scripts/screenshot.sh" roomvideo

step "administrator console screenshots (Xvfb)"
TRELWYN_BUILD_DIR=build "$top/scripts/screenshot.sh" admin

step "volume mixer screenshots (Xvfb)"
TRELWYN_BUILD_DIR=build "$top/scripts/screenshot.sh" mixer

step "camera configuration screenshots (Xvfb)"
TRELWYN_BUILD_DIR=build "$top/scripts/screenshot.sh" camera

step "smileys and link panel screenshots (Xvfb)"
TRELWYN_BUILD_DIR=build "$top/scripts/screenshot.sh" smileys linkpanel

step "favorites screenshot (Xvfb)"
TRELWYN_BUILD_DIR=build "$top/scripts/screenshot.sh" favorites

step "lobby user list and panels screenshots (Xvfb)"
TRELWYN_BUILD_DIR=build "$top/scripts/screenshot.sh" lobbylist

step "desktop tests: hot keys and the capture of the window in front (Xvfb)"
TRELWYN_BUILD_DIR=build "$top/scripts/x11-tests.sh"

step "skin editor screenshots (Xvfb)"
TRELWYN_BUILD_DIR=build "$top/scripts/screenshot.sh" skined

step "send-file dialog and received-files screenshots (Xvfb)"
TRELWYN_BUILD_DIR=build "$top/scripts/screenshot.sh" files

step "build with AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTRELWYN_SANITIZE=ON \
      -DTRELWYN_BENCH=OFF >/dev/null
cmake --build build-asan -j "$jobs"

step "tests under the sanitizers"
ctest --test-dir build-asan -j "$jobs" --output-on-failure --no-tests=error | tee build-asan/ctest.log

if compgen -G "fuzz/*.cpp" >/dev/null; then
  step "fuzz targets (clang, libFuzzer)"
  cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTRELWYN_FUZZ=ON \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
  cmake --build build-fuzz -j "$jobs"
  for f in build-fuzz/fuzz/fuzz_*; do
    [ -f "$f" ] && [ -x "$f" ] || continue
    name=$(basename "$f"); name=${name#fuzz_}
    corpus=$(mktemp -d)
    [ -d "fuzz/corpus/$name" ] && cp -r "fuzz/corpus/$name/." "$corpus/"
    step "fuzz $name"
    log=$(mktemp)
    if ! "$f" -max_total_time="${FUZZ_SECONDS:-20}" "$corpus" >"$log" 2>&1; then
      tail -n 60 "$log"; echo "fuzz target $name failed"; exit 1
    fi
    tail -n 1 "$log"
    rm -rf "$corpus" "$log"
  done
fi

if compgen -G "build/bench/bench_*" >/dev/null; then
  for b in build/bench/bench_*; do
    [ -f "$b" ] && [ -x "$b" ] || continue
    step "benchmark $(basename "$b")"
    "$b" --benchmark_min_time=0.05
  done
fi

# The plain closing line counts the ctest runs of both builds (a failure stopped the script).
total() { sed -n 's/.* tests failed out of \([0-9]*\)$/\1/p' "$1/ctest.log"; }
skipped() { grep -c '(Skipped)$' "$1/ctest.log" || true; }
run=$(( $(total build) + $(total build-asan) ))
skip=$(( $(skipped build) + $(skipped build-asan) ))
printf '\ntests: %s passed, 0 failed, %s skipped\n' "$(( run - skip ))" "$skip"
