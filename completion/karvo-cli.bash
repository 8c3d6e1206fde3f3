# bash completion for karvo-cli                                    -*- shell-script -*-
#
# Every option and command that `karvo-cli --help` (or `karvo-cli COMMAND --help`) prints must be
# offered here: the test packaging_help_is_documented asks this function for them. A new option
# goes into its command's list below; an option that takes a value also gets a case in
# _karvo_cli_values.

# The code pages by number, name and aliases, as `karvo-cli list` prints them (a test holds the
# two alike).
_karvo_cli_codepages="1200 UTF-16LE utf-16 utf16le utf16 cp1200 1201 UTF-16BE utf16be cp1201 65001 UTF-8 utf8 cp65001 932 Shift-JIS shift_jis sjis cp932 windows-31j ms932 50220 JIS iso-2022-jp cp50220 50221 JIS-kana-ESC csiso2022jp cp50221 50222 JIS-kana-SO cp50222 51932 EUC-JP eucjp cp51932"

# The values an option takes, when they are few; the words it offers go to COMPREPLY.
_karvo_cli_values()
{
    case $1 in
        --item) COMPREPLY=($(compgen -W "0 1 2 3 4 5" -- "$2")) ;;
        --from) COMPREPLY=($(compgen -W "auto $_karvo_cli_codepages" -- "$2")) ;;
        --to) COMPREPLY=($(compgen -W "$_karvo_cli_codepages" -- "$2")) ;;
        --eol) COMPREPLY=($(compgen -W "crlf lf keep" -- "$2")) ;;
        -o | --output-dir) COMPREPLY=($(compgen -d -- "$2")) ;;
        *) return 1 ;;
    esac
}

_karvo_cli()
{
    local cur=${COMP_WORDS[COMP_CWORD]}
    local prev=${COMP_WORDS[COMP_CWORD - 1]}
    local commands="tab code detect list"
    local -A options=(
        [karvo-cli]="-h --help --version -l --list"
        [tab]="-h --help --sort --merge --from --strict -q --quiet -o --output-dir"
        [code]="-h --help --item --from --to --eol --bom --no-bom --strict -q --quiet -o --output-dir"
        [detect]="-h --help"
        [list]="-h --help"
    )

    local command=karvo-cli i
    for ((i = 1; i < COMP_CWORD; i++)); do
        if [[ " $commands " == *" ${COMP_WORDS[i]} "* ]]; then
            command=${COMP_WORDS[i]}
            break
        fi
    done

    COMPREPLY=()
    _karvo_cli_values "$prev" "$cur" && return
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "${options[$command]}" -- "$cur"))
    elif [[ $command == karvo-cli ]]; then
        COMPREPLY=($(compgen -W "$commands" -- "$cur"))
    fi
    # Anything else is a file name: left to bash's own completion (-o default).
}

complete -o bashdefault -o default -F _karvo_cli karvo-cli
