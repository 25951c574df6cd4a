#!/usr/bin/env bash
# Builds the Debian package of the program and prints where it is. By default
# a Release build of the program alone (no tests, benchmarks or demo) in
# build/package; given a build folder that is already configured and built
# (the test command passes its plain build), packs the program from there.
# Either way the build carries Debian's hardening flags (cmake/hardening.cmake),
# and a build without them is not packed.
# Usage: scripts/package.sh [build-folder]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh package

build="${1:-build/package}"
if [ -z "${1:-}" ]; then
    scripts/configure-hardened.sh "$build" -DCMAKE_BUILD_TYPE=Release -DVX_BUILD_TESTS=OFF \
        -DVX_BUILD_BENCH=OFF
elif [ ! -f "$build/CPackConfig.cmake" ]; then
    echo "$build is not a configured build folder" >&2
    exit 2
fi
tests/packaging/check_hardening_flags.sh "$build" >/dev/null
cmake --build "$build" -j "$(nproc)" --target vellumix

build="$(cd "$build" && pwd)"
rm -f "$build"/vellumix_*.deb
(cd "$build" && cpack -G DEB --config CPackConfig.cmake -B "$build" >cpack.log) || {
    cat "$build/cpack.log" >&2
    exit 1
}
package="$(find "$build" -maxdepth 1 -name 'vellumix_*.deb' | head -n1)"
[ -n "$package" ] || { echo "cpack made no package; see $build/cpack.log" >&2; exit 1; }
echo "Package: $package"
