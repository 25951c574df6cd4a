#!/usr/bin/env bash
# Runs the built demo by itself on a virtual X display: it searches, resolves
# and downloads every track, saves a picture of the window to PICTURE and says
# where the tracks and the picture are. Used by demo.sh and screenshot.sh.
# Usage: scripts/demo-headless.sh PICTURE
set -euo pipefail
cd "$(dirname "$0")/.."
picture="$1"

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

DISPLAY=":$(head -n1 "$work/display")" build/demo/demo/vellumix-demo --auto="$picture"
