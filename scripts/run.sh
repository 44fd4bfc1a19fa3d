#!/usr/bin/env bash
# Builds the program and starts it with its data under .run/ in the checkout.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
"$top/scripts/install-deps.sh"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target trelwyn
mkdir -p .run/root
exec build/app/trelwyn --root "$top/.run/root" "$@"
