# bash completion for vellumix                                 -*- shell-script -*-
# Its options are the ones `vellumix --help` lists; tests/packaging checks
# that none is missing.

_vellumix() {
    local cur="${COMP_WORDS[COMP_CWORD]}"
    local prev=""
    ((COMP_CWORD > 0)) && prev="${COMP_WORDS[COMP_CWORD - 1]}"
    # --option=value reaches us as three words: the option, "=" and the value.
    if [[ "$prev" == "=" && COMP_CWORD -gt 1 ]]; then
        prev="${COMP_WORDS[COMP_CWORD - 2]}"
    elif [[ "$cur" == "=" ]]; then
        prev="${COMP_WORDS[COMP_CWORD - 1]}"
        cur=""
    fi
    local commands="sync list import"
    local options="--help --version --folder --parallel --resolves --connections --limit
                   --proxy --all-pages --no-all-pages --skip-collected --no-skip-collected
                   --new-only --playlist --fix-tags --media-base --language --json --quiet"
    local valued="--folder --parallel --resolves --connections --limit --proxy --media-base
                  --language"
    COMPREPLY=()

    case "$prev" in
        --folder)
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -d -- "$cur")
            return 0
            ;;
        --proxy)
            mapfile -t COMPREPLY < <(compgen -W "none system" -- "$cur")
            return 0
            ;;
        --language)
            mapfile -t COMPREPLY < <(compgen -W "zh en system" -- "$cur")
            return 0
            ;;
        --parallel | --resolves | --connections)
            mapfile -t COMPREPLY < <(compgen -W "1 2 3 4 5 6 7 8" -- "$cur")
            return 0
            ;;
        --limit | --media-base)
            return 0
            ;;
    esac

    if [[ "$cur" == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
        return 0
    fi
    # The command is the first word that is neither an option nor its value.
    local i word
    for ((i = 1; i < COMP_CWORD; i++)); do
        word="${COMP_WORDS[i]}"
        if [[ " $valued " == *" $word "* ]]; then
            ((i++))
            [[ "${COMP_WORDS[i]}" == "=" ]] && ((i++))
        elif [[ "$word" == import ]]; then
            # import takes folders, as many as given.
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -d -- "$cur")
            return 0
        elif [[ "$word" != -* ]]; then
            return 0
        fi
    done
    mapfile -t COMPREPLY < <(compgen -W "$commands" -- "$cur")
    return 0
} && complete -F _vellumix vellumix
