#!/usr/bin/env bash
# The words' language as the real program chooses it: Chinese by default in
# every locale, English when --language or the settings file asks, and
# `system` following the locale's first UI language.
# Usage: tests/app/cli/check_words_language.sh <vellumix>
set -euo pipefail

[ $# -eq 1 ] || { echo "usage: $0 <vellumix>" >&2; exit 2; }
program="$1"
failed=0
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/home" "$scratch/config/vellumix"

fail() {
    echo "check_words_language: $*" >&2
    failed=1
}

# CJK ideographs and the full-width forms the Chinese words use.
cjk='[\x{3000}-\x{303f}\x{4e00}-\x{9fff}\x{ff00}-\x{ffef}]'
has_cjk() { grep -qP "$cjk"; }

# Runs the program with a clean environment, the given variables and
# settings file content ("" for none); prints what it wrote to either stream.
run() {
    local settings="$1" locale="$2"
    shift 2
    if [ -n "$settings" ]; then
        printf '%s\n' "$settings" >"$scratch/config/vellumix/vellumix.conf"
    else
        rm -f "$scratch/config/vellumix/vellumix.conf"
    fi
    env -i HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config" PATH=/usr/bin:/bin \
        $locale "$program" "$@" 2>&1 || true
}

# settings | environment | arguments | language wanted
cases=(
    "||--help|zh"
    "|LANG=en_US.UTF-8|--help|zh"
    "|LANG=C.UTF-8|--help|zh"
    "|LANG=C.UTF-8|--language en --help|en"
    "|LANG=en_US.UTF-8|--language zh --help|zh"
    "|LANG=C.UTF-8|--language system --help|zh"
    "|LANG=en_US.UTF-8|--language system --help|en"
    "|LANG=zh_CN.UTF-8 LANGUAGE=en_GB|--language system --help|en"
    "|LANG=en_US.UTF-8 LC_MESSAGES=zh_CN.UTF-8|--language system --help|zh"
    "[general]\nlanguage=en|LANG=C.UTF-8|--help|en"
    "[general]\nlanguage=en|LANG=C.UTF-8|--language zh --help|zh"
    "[general]\nlanguage=system|LANG=en_US.UTF-8|--help|en"
    "[general]\nlanguage=system|LANG=C.UTF-8|--help|zh"
    "[general]\nlanguage=klingon|LANG=en_US.UTF-8|--help|zh"
    "|LANG=C.UTF-8|--language en --frobnicate|en"
    "|LANG=C.UTF-8|--language en sync ftp://x|en"
    "|LANG=C.UTF-8|--frobnicate|zh"
)
for one in "${cases[@]}"; do
    IFS='|' read -r settings locale arguments wanted <<<"$one"
    # shellcheck disable=SC2086 # the arguments are words
    out="$(run "$(printf '%b' "$settings")" "$locale" $arguments)"
    [ -n "$out" ] || fail "[$one] printed nothing"
    if [ "$wanted" = en ]; then
        ! has_cjk <<<"$out" || fail "[$one] holds Chinese: $(grep -P "$cjk" <<<"$out" | head -n3)"
    else
        has_cjk <<<"$out" || fail "[$one] is not Chinese: $(head -n3 <<<"$out")"
    fi
done

# The default, in any locale, is the same text to the byte.
[ "$(run "" LANG=en_US.UTF-8 --help)" = "$(run "" LANG=C.UTF-8 --help)" ] ||
    fail "--help differs between locales"
# An unknown language is a usage error.
status=0
env -i HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config" "$program" --language fr \
    >/dev/null 2>&1 || status=$?
[ "$status" -eq 2 ] || fail "--language fr ended with $status, not 2"

[ "$failed" -eq 0 ] || exit 1
echo "words language: ${#cases[@]} cases, ok"
