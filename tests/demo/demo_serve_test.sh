#!/usr/bin/env bash
# vellumix-demo --serve as a new user meets it: the `vellumix sync` command
# line it prints, pasted into a shell, saves every track into the demo's own
# folder and leaves the user's collection and settings alone. A second demo
# started meanwhile finds the ports taken, says so, and its command line names
# the media server with --media-base.
# Usage: tests/demo/demo_serve_test.sh <vellumix-demo>
set -euo pipefail
demo="$1"
work="$(mktemp -d)"
pids=()
cleanup() {
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
unset XDG_DATA_HOME XDG_CONFIG_HOME

# Starts a demo with HOME $1; its output goes to $1/serve.out.
serve() {
    mkdir -p "$1"
    HOME="$1" "$demo" --serve >"$1/serve.out" 2>&1 &
    pids+=("$!")
    for _ in $(seq 100); do
        grep -q '^XDG_DATA_HOME=' "$1/serve.out" && return 0
        kill -0 "$!" 2>/dev/null || break
        sleep 0.1
    done
    cat "$1/serve.out" >&2
    fail "vellumix-demo --serve printed no command line"
}

# Runs the command line the demo with HOME $1 printed, as a user would.
run_printed() {
    local line status=0 count tracks="$1/.local/share/vellumix-demo/tracks"
    line="$(grep '^XDG_DATA_HOME=' "$1/serve.out")"
    HOME="$1" sh -c "$line" >"$1/sync.out" 2>&1 || status=$?
    [ "$status" -eq 0 ] || { cat "$1/sync.out" >&2; fail "the printed command gave $status"; }
    count="$(find "$tracks" -maxdepth 1 -name '*.mp3' | wc -l)"
    [ "$count" -eq 36 ] || { cat "$1/sync.out" >&2; fail "$count of 36 tracks in $tracks"; }
    [ ! -e "$1/.local/share/vellumix" ] || fail "the user's own data folder was written"
    [ ! -e "$1/.config/vellumix" ] || fail "the user's own settings were written"
}

# Homes whose names the shell must be given quoted.
first="$work/first home"
second="$work/it's second"
serve "$first"
run_printed "$first"
grep -qF "the tracks go to $first/.local/share/vellumix-demo/tracks" "$first/serve.out" ||
    fail "the demo did not name its track folder"

serve "$second"
run_printed "$second"
# Only when the first demo had the usual ports could the second find them taken.
if ! grep -q 'is taken' "$first/serve.out"; then
    grep -q 'port 8586 is taken' "$second/serve.out" || fail "no word of the taken port"
    grep -q '已下载过' "$second/serve.out" || fail "no word of the marks that do not carry over"
    grep '^XDG_DATA_HOME=' "$second/serve.out" | grep -q -- '--media-base http://' ||
        fail "the second command line does not name the media server"
fi
if grep '^XDG_DATA_HOME=' "$first/serve.out" | grep -q -- '--media-base' &&
    ! grep -q 'port 8588 is taken' "$first/serve.out"; then
    fail "--media-base where the media rule finds the server"
fi

# SIGTERM ends the site with 0.
for pid in "${pids[@]}"; do
    kill -TERM "$pid"
    status=0
    wait "$pid" || status=$?
    [ "$status" -eq 0 ] || fail "vellumix-demo --serve ended with $status on SIGTERM"
done
pids=()
echo "vellumix-demo --serve: both printed command lines saved all 36 tracks: ok"
