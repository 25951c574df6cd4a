#!/usr/bin/env bash
# Checks that the manual page and the shell completions know every command and
# option the program's --help lists, so that they cannot drift apart; that the
# manual page formats without a warning; and that the bash completion, loaded
# as bash loads it, completes the commands, the options and their values.
# Usage: tests/packaging/check_option_docs.sh <vellumix> <vellumix.1> <completions folder>
set -euo pipefail

fail() {
    echo "check_option_docs: $*" >&2
    failed=1
}

[ $# -eq 3 ] || { echo "usage: $0 <vellumix> <vellumix.1> <completions folder>" >&2; exit 2; }
program="$1" page="$2" completions="$3"
failed=0
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

mkdir "$scratch/home"
help="$(env -i HOME="$scratch/home" PATH=/usr/bin:/bin LANG=C.UTF-8 "$program" --help)"
# Option lines begin with two spaces and the option ("  -h, --help", "  --folder <...>");
# the descriptions' continuation lines are indented further.
mapfile -t options < <(sed -nE 's/^  (-[[:alnum:]], )?--([[:alnum:]][[:alnum:]-]*).*/\2/p' \
    <<<"$help")
mapfile -t short_options < <(sed -nE 's/^  -([[:alnum:]]), --.*/\1/p' <<<"$help")
# The commands are the usage line's alternatives: "... [options] sync|list [address]".
mapfile -t commands < <(head -n1 <<<"$help" | tr ' ' '\n' | grep -E '^[a-z]+(\|[a-z]+)+$' |
    tr '|' '\n')
((${#options[@]} >= 2)) || { echo "$help" >&2; fail "found no options in --help"; exit 1; }
((${#commands[@]} >= 2)) || { echo "$help" >&2; fail "found no commands in --help"; exit 1; }

# Every option word the page names; it writes a dash as "\-".
page_options="$(grep -oE '(\\-)+[[:alnum:]]([[:alnum:]]|\\-)*' "$page" | sed 's/\\-/-/g' |
    sort -u)"
for option in "${options[@]/#/--}" "${short_options[@]/#/-}"; do
    grep -qxF -- "$option" <<<"$page_options" || fail "the manual page lacks $option"
done
for command in "${commands[@]}"; do
    grep -qE "^\.(B|BR) \"?vellumix $command( |\"|\$)" "$page" ||
        fail "the manual page has no entry for vellumix $command"
done
warnings="$(LC_ALL=C.UTF-8 groff -man -ww -z "$page" 2>&1)"
[ -z "$warnings" ] || fail "groff warns about the manual page: $warnings"

# The zsh and fish completions name each option and command in their own way.
requires() {
    local file="$1" what="$2" pattern="$3"
    grep -qE -- "$pattern" "$completions/$file" || fail "$file lacks $what"
}
for option in "${options[@]}"; do
    requires _vellumix "--$option" "(^|[^[:alnum:]-])--$option([^[:alnum:]-]|\$)"
    requires vellumix.fish "--$option" "-l $option( |\$)"
done
for command in "${commands[@]}"; do
    requires _vellumix "the command $command" "(\(|[[:space:]])$command\\\\:"
    requires vellumix.fish "the command $command" "-a $command "
done

# The bash completion for real: `complete` is given COMP_WORDS as bash would
# split the line, and what it offers is compared with what it should.
folder="$scratch/folder"
mkdir -p "$folder/music" "$folder/mixes"
touch "$folder/music.txt"
completed() {
    bash --norc --noprofile -c '
        source "$1"
        shift
        COMP_WORDS=("$@")
        COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
        "$(complete -p vellumix | sed -E "s/.*-F ([^ ]+).*/\1/")"
        printf "%s\n" "${COMPREPLY[@]}" | sort | xargs' \
        bash "$completions/vellumix.bash" vellumix "$@"
}
expect() {
    local wanted="$1"
    shift
    local got
    got="$(completed "$@")"
    [ "$got" = "$wanted" ] || fail "bash completion of 'vellumix $*': \"$got\", not \"$wanted\""
}
every_option="$(printf -- '--%s\n' "${options[@]}" | sort | xargs)"
every_command="$(printf '%s\n' "${commands[@]}" | sort | xargs)"
expect "$every_command" ""
expect "$every_option" --
expect "$every_option" sync --
expect "$every_command" --quiet ""
expect "" sync ""
expect "none system" sync --proxy ""
expect "system" sync --proxy s
expect "none" --proxy = n
expect "$folder/mixes $folder/music" sync --folder "$folder/m"
expect "$every_command" --folder "$folder" ""
expect "1 2 3 4 5 6 7 8" --parallel ""
expect "en" sync --language e

[ "$failed" -eq 0 ] || exit 1
echo "manual page and completions: ${#options[@]} options and ${#commands[@]} commands, ok"
