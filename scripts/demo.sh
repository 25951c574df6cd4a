#!/usr/bin/env bash
# Builds the program and starts the demo: a catalogue site on loopback and the
# main window pointed at it. With no display (say, over SSH) the demo runs by
# itself on a virtual display instead: it searches, resolves and downloads
# every track, saves a picture of the window and says where both are.
# With --serve, the site alone, and a `vellumix sync` command line for it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh demo
cmake -S . -B build/demo -G Ninja -DCMAKE_BUILD_TYPE=Release -DVX_BUILD_TESTS=OFF -DVX_BUILD_BENCH=OFF
# The program too: the command line --serve prints names it.
cmake --build build/demo -j "$(nproc)" --target vellumix-demo vellumix

if [ "${1:-}" = "--serve" ] || [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    exec build/demo/demo/vellumix-demo "$@"
fi

echo "No display (neither DISPLAY nor WAYLAND_DISPLAY is set): running the demo by itself on a virtual display."
exec scripts/demo-headless.sh "$PWD/build/demo/demo-window.png"
