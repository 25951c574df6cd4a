#!/usr/bin/env bash
# Checks the Debian package: its file list and dependencies, what lintian says
# of it, its desktop entry, AppStream data, changelog, copyright file and
# manual page, the hardening of its program, and the unpacked program itself.
# The program has no command line and talks to fixed hosts under .example, so it
# is run as it ships: in a private network and mount namespace, where a hosts
# file of our own sends those hosts to loopback and socat forwards their ports
# (80 and 8588) to the demo site. It runs as an ordinary user (nobody), for
# whom usr/bin is not writable, so the installed mode is what gets checked: a
# search, the resolve and Download all on a virtual display, every track in
# ~/Music/Vellumix, the skin in ~/.local/share/vellumix, nothing written
# elsewhere; then `vellumix sync` with no display, into a folder of its own.
# Usage: tests/packaging/check_package.sh <package.deb> <demo_site_server>
set -euo pipefail

fail() {
    echo "check_package: $*" >&2
    exit 1
}

# Waits until `test_command` succeeds, checking every tenth of a second.
wait_for() {
    local tenths="$1"
    shift
    for _ in $(seq "$tenths"); do
        "$@" 2>/dev/null && return 0
        sleep 0.1
    done
    return 1
}

stop_process() {
    local pid="$1"
    [ -n "$pid" ] || return 0
    kill "$pid" 2>/dev/null || return 0
    wait_for 50 eval "! kill -0 $pid" || kill -9 "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}

icon_sizes=(16 24 32 48 64 128 256)

check_file_list() {
    local deb="$1"
    local expected=(./usr/bin/vellumix ./usr/share/applications/vellumix.desktop
                    ./usr/share/metainfo/org.vellumix.Vellumix.metainfo.xml
                    ./usr/share/icons/hicolor/scalable/apps/vellumix.svg
                    ./usr/share/doc/vellumix/copyright ./usr/share/doc/vellumix/changelog.gz
                    ./usr/share/man/man1/vellumix.1.gz
                    ./usr/share/bash-completion/completions/vellumix
                    ./usr/share/zsh/vendor-completions/_vellumix
                    ./usr/share/fish/vendor_completions.d/vellumix.fish
                    ./usr/share/doc/vellumix/examples/vellumix-sync.service
                    ./usr/share/doc/vellumix/examples/vellumix-sync.timer)
    for size in "${icon_sizes[@]}"; do
        expected+=("./usr/share/icons/hicolor/${size}x${size}/apps/vellumix.png")
    done
    # Files only (folders end in "/"): exactly the expected ones, so nothing of
    # the demo, the tests or the build slips in.
    local listed wanted
    listed="$(dpkg-deb -c "$deb" | awk '{ print $6 }' | grep -v '/$' | sort)"
    wanted="$(printf '%s\n' "${expected[@]}" | sort)"
    if [ "$listed" != "$wanted" ]; then
        diff <(echo "$wanted") <(echo "$listed") >&2 || true
        fail "the package's files differ from the expected ones (< expected, > packed)"
    fi
    local depends
    depends="$(dpkg-deb -f "$deb" Depends)"
    for library in libqt6widgets6 libcurl4 libpcre2-16-0 libtag1v5; do
        [[ "$depends" == *"$library"* ]] || fail "Depends lacks $library: $depends"
    done
    # Without a CJK font every text is a box, so a font is no mere recommendation.
    [[ "$depends" == *"fonts-wqy-microhei | fonts-noto-cjk | fonts-wqy-zenhei"* ]] ||
        fail "Depends lacks the CJK fonts: $depends"
    [[ "$depends" == *"qt6-translations-l10n"* ]] ||
        fail "Depends lacks Qt's translations: $depends"
    local recommends
    recommends="$(dpkg-deb -f "$deb" Recommends)"
    [[ "$recommends" != *"qt6-translations-l10n"* ]] ||
        fail "Qt's translations are both a dependency and a recommendation: $recommends"
    [[ "$recommends" == *"xdg-utils"* ]] || fail "Recommends lacks xdg-utils: $recommends"
    [[ "$recommends" != *"fonts-"* ]] || fail "the fonts are only recommended: $recommends"
    echo "file list and dependencies: ok"
}

check_metadata() {
    local root="$1" deb="$2"
    desktop-file-validate "$root/usr/share/applications/vellumix.desktop"
    appstreamcli validate --no-net "$root/usr/share/metainfo/org.vellumix.Vellumix.metainfo.xml"
    # One main category, so that menus list the program once.
    grep -qx 'Categories=Network;FileTransfer;' "$root/usr/share/applications/vellumix.desktop" ||
        fail "the desktop entry's categories are not Network;FileTransfer;"
    # The release the AppStream data names is the package's own version.
    local version
    version="$(dpkg-deb -f "$deb" Version)"
    grep -q "<release version=\"$version\"" \
        "$root/usr/share/metainfo/org.vellumix.Vellumix.metainfo.xml" ||
        fail "the AppStream data names no release $version"
    # Debian's machine-readable format, with the licence the AppStream data names.
    local copyright="$root/usr/share/doc/vellumix/copyright"
    head -n1 "$copyright" |
        grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
        fail "the copyright file is not in the machine-readable format"
    grep -qx 'License: LicenseRef-proprietary' "$copyright" ||
        fail "the copyright file names another licence than the AppStream data"
    echo "desktop entry, AppStream data and copyright: ok"
}

# Tags lintian gives for information only that were looked at and are meant,
# one per line: the tag, then why. Any other tag, of any level, fails the check.
lintian_accepted=(
)

check_lintian() {
    local deb="$1" report status=0
    report="$(lintian --fail-on error,warning --display-info "$deb" 2>&1)" || status=$?
    [ "$status" -eq 0 ] || { echo "$report" >&2; fail "lintian: an error or a warning ($status)"; }
    local accepted unexpected
    accepted="$(printf '%s\n' "${lintian_accepted[@]}" | cut -d' ' -f1)"
    unexpected="$(grep -E '^[A-Z]: ' <<<"$report" | awk '{ print $3 }' |
        grep -vxF "$accepted" || true)"
    [ -z "$unexpected" ] ||
        { echo "$report" >&2; fail "lintian: tags nobody accepted: $unexpected"; }
    echo "lintian: ok"
}

# The program was built with Debian's hardening flags: its stack protector,
# fortified functions, read-only relocations and immediate binding are found.
# Control flow is left out (--nocfprotection): bookworm's start files carry
# no IBT note, so it reads "no" whatever the flags; stack clash may read
# "unknown" when no large frame needed a probe.
check_hardening() {
    local program="$1/usr/bin/vellumix" report
    report="$(hardening-check --nocfprotection "$program")" ||
        { echo "$report" >&2; fail "hardening-check fails $program"; }
    for feature in "Stack protected" "Fortify Source functions" "Read-only relocations" \
        "Immediate binding"; do
        grep -qE "^ $feature: yes" <<<"$report" || { echo "$report" >&2; fail "$feature: not yes"; }
    done
    grep -qE '^ Stack clash protection: (yes|unknown)' <<<"$report" ||
        { echo "$report" >&2; fail "Stack clash protection: neither yes nor unknown"; }
    echo "hardening-check: ok"
}

# The changelog names the package's version; `man vellumix` finds the page,
# which man formats without a warning.
check_documents() {
    local root="$1" deb="$2" version
    version="$(dpkg-deb -f "$deb" Version)"
    local newest page="$root/usr/share/man/man1/vellumix.1.gz"
    newest="$(zcat "$root/usr/share/doc/vellumix/changelog.gz" |
        dpkg-parsechangelog -l - -S Version)"
    [ "$newest" = "$version" ] || fail "the changelog's newest entry is $newest, not $version"
    [ "$(MANPATH="$root/usr/share/man" man -w vellumix)" = "$page" ] ||
        fail "man does not find the manual page"
    local warnings
    warnings="$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l "$page" \
        2>&1 >/dev/null)"
    [ -z "$warnings" ] || fail "man warns about the manual page: $warnings"
    echo "changelog and manual page: ok"
}

# Runs inside the private namespaces: everything started here ends with them.
run_unpacked_program() {
    local work="$1" server="$2"
    local root="$work/root" home="$work/home"
    # Globals, for the trap that runs after this function has returned. The
    # process namespace ends whatever it misses.
    server_pid="" xvfb_pid="" app_pid="" forward_pids=()
    trap 'stop_process "$app_pid"; for p in "${forward_pids[@]}"; do stop_process "$p"; done;
          stop_process "$server_pid"; stop_process "$xvfb_pid"' EXIT

    ip link set lo up
    printf '%s\n' "127.0.0.1 localhost" "127.0.0.1 www.dj-catalogue.example" \
        "127.0.0.2 www.vellumix-author.example" "127.0.0.3 media.dj-catalogue.example" \
        >"$work/hosts"
    mount --bind "$work/hosts" /etc/hosts

    "$server" >"$work/sites" 2>"$work/server.log" &
    server_pid=$!
    wait_for 100 grep -q '^tracks ' "$work/sites" || fail "the demo site did not start"
    local port_of_catalogue port_of_media port_of_author tracks
    port_of_catalogue="$(awk '$1 == "catalogue" { sub(/.*:/, "", $2); print $2 }' "$work/sites")"
    port_of_media="$(awk '$1 == "media" { sub(/.*:/, "", $2); sub(/\/$/, "", $2); print $2 }' \
        "$work/sites")"
    port_of_author="$(awk '$1 == "author" { sub(/.*:/, "", $2); print $2 }' "$work/sites")"
    tracks="$(awk '$1 == "tracks" { print $2 }' "$work/sites")"

    local listen target
    for pair in "127.0.0.1:80=$port_of_catalogue" "127.0.0.2:80=$port_of_author" \
        "127.0.0.3:8588=$port_of_media"; do
        listen="${pair%%=*}"
        target="${pair##*=}"
        socat "TCP-LISTEN:${listen##*:},bind=${listen%%:*},reuseaddr,fork" \
            "TCP:127.0.0.1:$target" >/dev/null 2>>"$work/socat.log" &
        forward_pids+=($!)
        wait_for 50 bash -c "exec 3<>/dev/tcp/${listen%%:*}/${listen##*:}" ||
            fail "socat did not listen on $listen"
    done

    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" \
        >/dev/null 2>"$work/xvfb.log" &
    xvfb_pid=$!
    wait_for 100 test -s "$work/display" || fail "Xvfb did not start"
    local display=":$(head -n1 "$work/display")"

    mkdir -p "$home"
    chown 65534:65534 "$home"
    chmod 700 "$home"
    touch "$work/started"
    sleep 1  # file times must tell what the run wrote from what dpkg -x wrote
    setpriv --reuid=65534 --regid=65534 --clear-groups \
        env -i HOME="$home" DISPLAY="$display" PATH=/usr/bin:/bin LANG=C.UTF-8 \
        "$root/usr/bin/vellumix" >"$work/program.log" 2>&1 &
    app_pid=$!

    local window
    window="$(DISPLAY="$display" timeout 60 xdotool search --sync --onlyvisible --name '^Vellumix' |
        head -n1 || true)"
    [ -n "$window" ] || { cat "$work/program.log" >&2; fail "the window did not appear"; }
    eval "$(DISPLAY="$display" xdotool getwindowgeometry --shell "$window")"
    # Search at 341,0 and Download all at 484,0 in the client area; without a
    # window manager the window has no frame.
    DISPLAY="$display" xdotool mousemove "$((X + 364))" "$((Y + 11))" click 1

    local tracks_dir="$home/Music/Vellumix" count=0 last=-1 steady=0 presses=0
    # Download all once the resolve has had time; again (at most three times)
    # while rows are left, once the files have stopped coming.
    sleep 3
    for _ in $(seq 120); do
        count="$(find "$tracks_dir" -maxdepth 1 -name '*.mp3' 2>/dev/null | wc -l)"
        [ "$count" -eq "$tracks" ] && break
        if [ "$count" -eq "$last" ]; then steady=$((steady + 1)); else steady=0; fi
        last="$count"
        if [ "$presses" -eq 0 ] || { [ "$steady" -ge 6 ] && [ "$presses" -lt 3 ]; }; then
            DISPLAY="$display" xdotool mousemove "$((X + 513))" "$((Y + 11))" click 1
            presses=$((presses + 1))
            steady=0
        fi
        sleep 0.5
    done
    [ "$count" -eq "$tracks" ] ||
        { cat "$work/program.log" >&2; fail "$count of $tracks tracks in $tracks_dir"; }
    wait_for 100 eval "[ -z \"\$(find '$tracks_dir' -name '.*.part')\" ]" ||
        fail "part files are left in $tracks_dir"
    for track in "$tracks_dir"/*.mp3; do
        [ "$(head -c 3 "$track")" = "ID3" ] || fail "not an MP3 file: $track"
    done
    echo "search, resolve and download of $tracks tracks into ~/Music/Vellumix: ok"

    local skin="$home/.local/share/vellumix/{df6546sd4fwer}.she"
    [ "$(head -c 4 "$skin" 2>/dev/null)" = ".SHE" ] || fail "no skin file at $skin"
    [ -f "$home/.local/share/vellumix/system/libSkinH_EL.so" ] || fail "no skin engine library"
    [ "$(stat -c %a "$tracks_dir")" = 755 ] || fail "$tracks_dir is not mode 755"
    [ "$(stat -c %a "$home/.local/share/vellumix")" = 700 ] || fail "the data folder is not 700"
    local stray
    stray="$(find "$root" -newer "$work/started"; find "$home/Music" -mindepth 1 -maxdepth 1 \
        ! -name Vellumix)"
    [ -z "$stray" ] || fail "written beside the program or loose in the music folder: $stray"
    kill -0 "$app_pid" || fail "the program ended early"
    echo "skin in ~/.local/share/vellumix, nothing written elsewhere: ok"

    # The command line, with no display, while the window still holds
    # ~/Music/Vellumix: that folder is in use (4); another is synced whole.
    local status=0 synced="$home/synced"
    setpriv --reuid=65534 --regid=65534 --clear-groups \
        env -i HOME="$home" PATH=/usr/bin:/bin LANG=C.UTF-8 \
        "$root/usr/bin/vellumix" sync >"$work/sync-busy.log" 2>&1 || status=$?
    [ "$status" -eq 4 ] ||
        { cat "$work/sync-busy.log" >&2; fail "a sync of the window's folder gave $status, not 4"; }
    status=0
    setpriv --reuid=65534 --regid=65534 --clear-groups \
        env -i HOME="$home" PATH=/usr/bin:/bin LANG=C.UTF-8 \
        "$root/usr/bin/vellumix" sync --folder "$synced" >"$work/sync.log" 2>&1 || status=$?
    [ "$status" -eq 0 ] || { cat "$work/sync.log" >&2; fail "vellumix sync gave $status"; }
    count="$(find "$synced" -maxdepth 1 -name '*.mp3' | wc -l)"
    [ "$count" -eq "$tracks" ] || { cat "$work/sync.log" >&2; fail "$count of $tracks synced"; }
    echo "vellumix sync of $tracks tracks with no display, 4 on the window's folder: ok"
}

main() {
    [ $# -eq 2 ] || fail "usage: $0 <package.deb> <demo_site_server>"
    local deb server
    deb="$(realpath "$1")"
    server="$(realpath "$2")"
    [ -f "$deb" ] || fail "no package at $1"
    [ -x "$server" ] || fail "no demo site server at $2"

    local work
    work="$(mktemp -d)"
    trap "rm -rf '$work'" EXIT
    chmod 755 "$work"

    check_file_list "$deb"
    check_lintian "$deb"
    dpkg -x "$deb" "$work/root"
    check_metadata "$work/root" "$deb"
    check_documents "$work/root" "$deb"
    check_hardening "$work/root"

    if [ "$(id -u)" -ne 0 ]; then
        echo "check_package: SKIPPED the unpacked program's run: it needs root for a private network"
        return 0
    fi
    # Its own network, mounts and processes: the hosts file, the ports and
    # every process started inside end with it.
    unshare --net --mount --propagation private --pid --fork --mount-proc \
        bash "${BASH_SOURCE[0]}" --inside "$work" "$server"
}

if [ "${1:-}" = "--inside" ]; then
    run_unpacked_program "$2" "$3"
else
    main "$@"
fi
