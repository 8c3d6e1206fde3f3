# bash completion for karvo-cli                                    -*- shell-script -*-
#
# Every option and command that `karvo-cli --help` (or `karvo-cli COMMAND --help`) prints must be
# offered here: the test packaging_help_is_documented asks this function for them. A new option
# goes into its command's list below; an option that takes a value also gets a case in
# _karvo_cli_values.

# The values an option takes, when they are few; the words it offers go to COMPREPLY.
_karvo_cli_values()
{
    case $1 in
        --item) COMPREPLY=($(compgen -W "0 1 2 3 4 5" -- "$2")) ;;
        --from) COMPREPLY=($(compgen -W "auto 1200 1201 65001 932 50220 50221 50222 51932" -- "$2")) ;;
        --to) COMPREPLY=($(compgen -W "1200 1201 65001 932 50220 50221 50222 51932" -- "$2")) ;;
        -o | --output-dir) COMPREPLY=($(compgen -d -- "$2")) ;;
        *) return 1 ;;
    esac
}

_karvo_cli()
{
    local cur=${COMP_WORDS[COMP_CWORD]}
    local prev=${COMP_WORDS[COMP_CWORD - 1]}
    local commands="tab code detect"
    local -A options=(
        [karvo-cli]="-h --help --version"
        [tab]="-h --help --sort --merge --strict -q --quiet -o --output-dir"
        [code]="-h --help --item --from --to --strict -q --quiet -o --output-dir"
        [detect]="-h --help"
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
