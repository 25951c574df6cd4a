#!/usr/bin/env bash
# Takes a picture of the program's window with a full track list: builds
# vellumix-demo, runs it by itself on a virtual X display (search, resolve,
# download every track) and saves the window as a small palette PNG.
# Usage: scripts/screenshot.sh [picture.png]   (default: docs/screenshot.png)
set -euo pipefail
cd "$(dirname "$0")/.."

picture="${1:-docs/screenshot.png}"
mkdir -p "$(dirname "$picture")"
picture="$(cd "$(dirname "$picture")" && pwd)/$(basename "$picture")"

scripts/install-deps.sh screenshot
cmake -S . -B build/demo -G Ninja -DCMAKE_BUILD_TYPE=Release -DVX_BUILD_TESTS=OFF -DVX_BUILD_BENCH=OFF
cmake --build build/demo -j "$(nproc)" --target vellumix-demo

work="$(mktemp -d)"
xvfb_pid=""
cleanup() {
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display itself and writes its number once it accepts clients.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >/dev/null \
    2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || { cat "$work/xvfb.log" >&2; exit 1; }
    sleep 0.1
done
[ -s "$work/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
echo "Virtual display :$(head -n1 "$work/display")"

DISPLAY=":$(head -n1 "$work/display")" build/demo/demo/vellumix-demo --auto="$work/window.png"
# A 64-colour palette keeps the text sharp at a few tens of KB.
pngquant --force --strip --speed 1 64 --output "$picture" -- "$work/window.png"
echo "Saved $picture ($(stat -c %s "$picture") bytes)"
