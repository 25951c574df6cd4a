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
trap 'rm -rf "$work"' EXIT
scripts/demo-headless.sh "$work/window.png"
# A 64-colour palette keeps the text sharp at a few tens of KB.
pngquant --force --strip --speed 1 64 --output "$picture" -- "$work/window.png"
echo "Saved $picture ($(stat -c %s "$picture") bytes)"
