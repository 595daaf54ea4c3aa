# bash completion for tarvelo: commands, each command's options (read from its own help)
# and the converting scenarios of the application home.

_tarvelo_scenarios()
{
    local home=${TARVELO_HOME:-${XDG_DATA_HOME:-$HOME/.local/share}/tarvelo}
    local file
    for file in "${home%/}"/Scens/*.xml; do
        [[ -f $file ]] || continue
        file=${file##*/}
        printf '%s\n' "${file%.xml}"
    done
}

_tarvelo_options()
{
    QT_QPA_PLATFORM=offscreen "$@" --help 2>/dev/null |
        sed -n 's/^ *\(-[[:alpha:]], \)\{0,1\}\(--[[:alnum:]-]*\).*/\2/p'
}

_tarvelo()
{
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}
    local program=${COMP_WORDS[0]} command="" word i
    local commands="convert split join cd play record capture watch"
    for ((i = 1; i < COMP_CWORD; i++)); do
        [[ ${COMP_WORDS[i]} == -- ]] && break
        [[ " $commands " == *" ${COMP_WORDS[i]} "* ]] && { command=${COMP_WORDS[i]}; break; }
    done
    COMPREPLY=()
    case $prev in
    --scenario | --bridge)
        local IFS=$'\n'
        for word in $(_tarvelo_scenarios); do
            [[ $word == "$cur"* ]] && COMPREPLY+=("$(printf '%q' "$word")")
        done
        return
        ;;
    --to | --image | --then)
        compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -d -- "$cur")
        return
        ;;
    --list)
        compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -d -- "$cur"; compgen -f -X '!*.flst' -- "$cur")
        return
        ;;
    esac
    if [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$(_tarvelo_options "$program" $command)" -- "$cur")
        return
    fi
    compopt -o filenames 2>/dev/null
    if [[ -z $command && $COMP_CWORD -eq 1 ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$commands" -- "$cur"; compgen -f -- "$cur")
    else
        mapfile -t COMPREPLY < <(compgen -f -- "$cur")
    fi
}
complete -F _tarvelo tarvelo
