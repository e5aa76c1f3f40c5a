#!/usr/bin/env bash
# The manual page renders without warnings, and it and the bash completion
# know exactly the tool's commands and setting aliases (as the tool's own
# help lists them); a table of completions, and every level the completion
# offers is one that "zururedu set level" accepts.
# Usage: manual_completion_test.sh TOOL MANUAL_PAGE COMPLETION WORK_DIR
set -uo pipefail
tool=$1 page=$2 completion=$3 work=$4
failures=0
expect() {  # expect WHAT EXPECTED ACTUAL: whole-text comparison
    if [ "$2" != "$3" ]; then
        printf 'FAIL %s\n  expected: %s\n  got:      %s\n' "$1" "$2" "$3" >&2
        failures=$((failures + 1))
    fi
}
words() { tr -s ' \n' '\n\n' | sed '/^$/d' | sort | tr '\n' ' ' | sed 's/ $//'; }
rm -rf "$work"
mkdir -p "$work"

# Rendering
groff -ww -man -Tutf8 -z "$page" 2>"$work/groff.err"
expect "groff -ww warnings" "" "$(cat "$work/groff.err")"
LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$page" >"$work/man.txt" 2>"$work/man.err"
expect "man -l status" 0 "$?"
expect "man -l errors" "" "$(cat "$work/man.err")"

source "$completion"

# Commands and aliases as the tool lists them
tool_commands=$("$tool" --help | awk '/^  [a-z]/ { print $1 }' | words)
tool_aliases=$("$tool" set --help | awk '/^  [a-z]+ +(Trace |EventLogDirectory)/ { print $1 }' | words)
[ -n "$tool_commands" ] && [ -n "$tool_aliases" ] || { echo "FAIL: the tool's help lists nothing" >&2; exit 1; }

section() {  # the roff lines of one .SH section
    awk -v name="$1" '/^\.SH / { inside = ($2 == name) ; next } inside' "$page"
}
manual_commands=$(section COMMANDS | awk 'tag { print; tag = 0 } /^\.TP/ { tag = 1 }' |
    sed -E 's/^\.B[IR]? +"?//; s/^\\fB//; s/[^a-z].*//' | words)
manual_aliases=$(section SETTINGS | grep -o '(alias " [a-z]*' | awk '{ print $3 }' | words)
expect "commands in the manual page" "$tool_commands" "$manual_commands"

# Every option of a command's usage line is described in its help (a line of
# its own), in its entry of the manual page, and offered by the completion.
entry() {  # the roff lines of one command's entry in COMMANDS, "\-" as "-"
    section COMMANDS | awk -v name="$1" '
        /^\.(TP|PP)/ { tag = 1; inside = 0; next }
        tag { inside = ($0 ~ "^(\\.B[IR]? +\"?|\\\\fB)" name "([^a-z]|$)"); tag = 0 }
        inside' | sed 's/\\-/-/g'
}
for command in $tool_commands; do
    usage_options=$("$tool" "$command" --help | head -n 1 | grep -oE -- '[[ ]--?[a-z-]*' | tr -d '[ ' | words)
    named_options=$(printf '%s\n' $usage_options | grep -E -- '^--?[a-z]' | words)
    help_options=$("$tool" "$command" --help | tail -n +2 | grep -oE -- '^  +--?[a-z][a-z-]*' | words)
    manual_options=$(entry "$command" | grep -oE -- '(\\fB|^\.BR? +)--?[a-z][a-z-]*' |
        sed -E 's/^(\\fB|\.BR? +)//' | sort -u | words)
    expect "options of $command in its help" "$named_options" "$help_options"
    expect "options of $command in the manual page" "$named_options" "$manual_options"
    expect "options of $command in the completion" "$(printf '%s\n' $usage_options --help | words)" \
        "$(COMP_WORDS=("$tool" "$command" -) COMP_CWORD=2; COMPREPLY=(); _zururedu 2>/dev/null; printf '%s\n' "${COMPREPLY[@]}" | words)"
done
expect "setting aliases in the manual page" "$tool_aliases" "$manual_aliases"

# Completion
complete_words() {  # complete_words WORD...: the candidates for the last word
    COMP_WORDS=("$tool" "$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _zururedu 2>/dev/null
    printf '%s\n' "${COMPREPLY[@]}" | words
}
expect "completion of the command" "$(echo "$tool_commands --help --version" | words)" "$(complete_words "")"
expect "completion of set's name" "$(echo "$tool_aliases --help --keep" | words)" "$(complete_words set "")"
expect "completion of set's name after --keep" "$(echo "$tool_aliases --help" | words)" "$(complete_words set --keep "")"
expect "completion of unset's name" "$(echo "$tool_aliases --help" | words)" "$(complete_words unset "")"

cases=(  # expected candidates | words typed, the last one being completed
    "--version|--v"
    "config|con"
    "verbose|set level v"
    "info inout|set level in"
    "info inout|set --keep level in"
    "|set --keep level info "
    "no yes|set debugger "
    "no yes|set append "
    "all|set modules "
    "|set buflen "
    "|unset level "
    "eventlog|set ev"
    "buflen|unset b"
    "-- --help --level --module|trace -"
    "--help --level --module --title|dump -"
    "error|trace --level e"
    "|trace --module "
    "|dump --title "
    "--help -n|log -"
    "|log -n "
    "--follow --help|tail -"
    "--count --global --grep --help --module --output --pid --time|listen -"
    "--time|listen --t"
    "|listen --pid "
    "|listen --grep "
    "|listen --count "
    "--help|recover -"
    "--dry-run --help --older-than|prune -"
    "|prune --older-than "
    "|files "
)
for entry in "${cases[@]}"; do
    IFS=' ' read -r -a typed <<<"${entry#*|}"
    [ "${entry: -1}" = " " ] && typed+=("")
    expect "completion of \"${entry#*|}\"" "${entry%%|*}" "$(complete_words "${typed[@]}")"
done
mkdir -p "$work/files/sub"
: >"$work/files/packet.bin"
expect "completion of a directory" "$work/files/sub" "$(complete_words set directory "$work/files/s")"
expect "completion of dump's file" "$work/files/packet.bin $work/files/sub" "$(complete_words dump "$work/files/")"
expect "completion of tail's file" "$work/files/packet.bin $work/files/sub" "$(complete_words tail --follow "$work/files/")"
expect "completion of recover's directory" "$work/files/sub" "$(complete_words recover "$work/files/")"
expect "completion of listen's output file" "$work/files/packet.bin $work/files/sub" \
    "$(complete_words listen --output "$work/files/")"
expect "completion of prune's directory" "$work/files/sub" "$(complete_words prune --older-than 30 "$work/files/")"

# Every level offered is one the tool accepts.
export QD_REGISTRY_DIR=$work/registry
for level in $(complete_words set level ""); do
    "$tool" set level "$level" >/dev/null 2>"$work/set.err"
    expect "zururedu set level $level" "0 " "$? $(cat "$work/set.err")"
done

rm -rf "$work"
[ "$failures" = 0 ] || { echo "$failures failed" >&2; exit 1; }
echo "manual page and completion: passed"
