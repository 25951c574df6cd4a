#!/usr/bin/env bash
# Installs the Debian packages the project needs, only when some are missing.
# Usage: scripts/install-deps.sh [test|demo|screenshot|package]
set -euo pipefail

# qt6-translations-l10n: Qt's own dialogs in Chinese, like the window;
# qt6-tools-dev and qt6-l10n-tools build the program's English catalogue.
common=(cmake ninja-build g++ pkg-config qt6-base-dev libcurl4-openssl-dev libpcre2-dev libtag1-dev
        libsqlite3-dev libcpp-httplib-dev qt6-translations-l10n
        qt6-tools-dev qt6-l10n-tools)
# dbus-run-session gives the desktop-notice tests a private session bus;
# tinyproxy and microsocks are the real proxies the proxy tests start on
# loopback; mid3iconv (python3-mutagen) is what the tag tests compare with.
test_only=(clang libclang-rt-14-dev libgtest-dev libgmock-dev libbenchmark-dev python3 curl
           dbus-daemon dbus-bin tinyproxy-bin microsocks python3-mutagen)
# The package's checks: validators, lintian, hardening-check (devscripts), man
# and groff for the manual page, the .deb tools, and a private network with a
# virtual display to run the unpacked program against the demo site.
package_check=(desktop-file-utils appstream lintian devscripts man-db groff-base xvfb xauth xdotool
               socat iproute2 util-linux)
demo_only=(xvfb xauth fonts-wqy-microhei)
screenshot_only=(pngquant)
# cpack's DEB generator finds the program's libraries with file and dpkg-shlibdeps.
package_only=(dpkg-dev file binutils)

case "${1:-test}" in
    test) wanted=("${common[@]}" "${test_only[@]}" "${package_only[@]}" "${package_check[@]}") ;;
    demo) wanted=("${common[@]}" "${demo_only[@]}") ;;
    screenshot) wanted=("${common[@]}" "${demo_only[@]}" "${screenshot_only[@]}") ;;
    package) wanted=("${common[@]}" "${package_only[@]}") ;;
    *) echo "usage: $0 [test|demo|screenshot|package]" >&2; exit 2 ;;
esac

missing=()
for package in "${wanted[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done

if ((${#missing[@]} > 0)); then
    echo "Installing: ${missing[*]}"
    sudo_cmd=()
    if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
    "${sudo_cmd[@]}" apt-get update -q
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
