#!/usr/bin/env bash
# Checks that every compile command of a build carries the hardening flags the
# package ships with (cmake/hardening.cmake): the stack protector, fortified
# functions, stack-clash protection and control-flow protection.
# Usage: tests/packaging/check_hardening_flags.sh <build folder>
set -euo pipefail

[ $# -eq 1 ] || { echo "usage: $0 <build folder>" >&2; exit 2; }
commands="$1/compile_commands.json"
[ -s "$commands" ] || { echo "check_hardening_flags: no $commands" >&2; exit 1; }

# Ninja writes one "command" line per compiled file.
total="$(grep -c '"command":' "$commands" || true)"
[ "$total" -gt 0 ] ||
    { echo "check_hardening_flags: no compile commands in $commands" >&2; exit 1; }
status=0
for flag in -fstack-protector-strong -D_FORTIFY_SOURCE=2 -fstack-clash-protection \
    -fcf-protection; do
    lacking="$(grep '"command":' "$commands" | grep -vc -- " $flag\\( \\|\"\\)" || true)"
    if [ "$lacking" -ne 0 ]; then
        echo "check_hardening_flags: $lacking of $total compile commands lack $flag, such as:" >&2
        grep -m1 -v -- " $flag\\( \\|\"\\)" <(grep '"command":' "$commands") >&2 || true
        status=1
    fi
done
[ "$status" -eq 0 ] || {
    echo "check_hardening_flags: configure $1 with -DCMAKE_TOOLCHAIN_FILE=cmake/hardening.cmake" >&2
    exit 1
}
echo "hardening flags in all $total compile commands: ok"
