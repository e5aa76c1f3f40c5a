# Bash completion for zururedu. The commands come from the tool's own
# overview (zururedu --help) and each command's options from its usage line
# (zururedu COMMAND --help), so that a new command or option completes at
# once; then the setting aliases of set and unset, their values, option
# values, files and directories.
_zururedu() {
    local cur=${COMP_WORDS[COMP_CWORD]}
    local prev=${COMP_WORDS[COMP_CWORD - 1]}
    local tool=${COMP_WORDS[0]/#\~/$HOME}
    local aliases="debugger level modules append directory buflen eventlog"
    local levels="verbose info inout warning error fatal none"
    COMPREPLY=()
    if [ "$COMP_CWORD" -eq 1 ]; then
        local commands
        commands=$("$tool" --help 2>/dev/null | awk '/^  [a-z]/ { print $1 }')
        COMPREPLY=($(compgen -W "$commands --help --version" -- "$cur"))
        return
    fi
    local command=${COMP_WORDS[1]} options
    # "usage: zururedu prune --older-than DAYS [--dry-run]": each "-x" after a
    # blank or a "[" names an option.
    options="$("$tool" "$command" --help 2>/dev/null | head -n 1 | grep -oE -- '[[ ]--?[a-z-]*' | tr -d '[ ') --help"
    case $command in
        set | unset)
            # The setting's name comes after set's --keep.
            local at=2 first="--help"
            [ "$command" = set ] && first="--keep --help"
            if [ "$command" = set ] && [ "${COMP_WORDS[2]}" = --keep ] && [ "$COMP_CWORD" -gt 2 ]; then
                at=3 first="--help"
            fi
            if [ "$COMP_CWORD" -eq "$at" ]; then
                COMPREPLY=($(compgen -W "$aliases $first" -- "$cur"))
            elif [ "$command" = set ] && [ "$COMP_CWORD" -eq $((at + 1)) ]; then
                case $prev in
                    level) COMPREPLY=($(compgen -W "$levels" -- "$cur")) ;;
                    debugger | append) COMPREPLY=($(compgen -W "yes no" -- "$cur")) ;;
                    modules) COMPREPLY=($(compgen -W "all" -- "$cur")) ;;
                    directory | eventlog) compopt -o filenames 2>/dev/null; COMPREPLY=($(compgen -d -- "$cur")) ;;
                esac
            fi
            return
            ;;
    esac
    case $prev in
        --level) COMPREPLY=($(compgen -W "$levels" -- "$cur")); return ;;
        --output) compopt -o filenames 2>/dev/null; COMPREPLY=($(compgen -f -- "$cur")); return ;;
        --module | --title | -n | --pid | --grep | --count | --older-than) return ;;
    esac
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
    elif [ "$command" = dump ] || [ "$command" = tail ]; then
        compopt -o filenames 2>/dev/null
        COMPREPLY=($(compgen -f -- "$cur"))
    elif [ "$command" = recover ] || [ "$command" = prune ]; then
        compopt -o filenames 2>/dev/null
        COMPREPLY=($(compgen -d -- "$cur"))
    fi
}
complete -F _zururedu zururedu
