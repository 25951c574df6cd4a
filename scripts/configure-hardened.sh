#!/usr/bin/env bash
# Configures a build folder with the flags the package ships with
# (cmake/hardening.cmake: what dpkg-buildflags gives, and the rest). A
# toolchain file counts only when a build folder is first configured, so a
# folder configured before without it is configured afresh (its objects stay;
# only the commands that change rebuild).
# Usage: scripts/configure-hardened.sh <build-folder> [cmake options ...]
set -euo pipefail
cd "$(dirname "$0")/.."

build="$1"
shift
fresh=()
if [ -f "$build/CMakeCache.txt" ] &&
    ! grep -q '^CMAKE_TOOLCHAIN_FILE:.*/cmake/hardening\.cmake$' "$build/CMakeCache.txt"; then
    fresh=(--fresh)
fi
cmake "${fresh[@]}" -S . -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/hardening.cmake" "$@"
