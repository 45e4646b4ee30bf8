# bash completion for the MOX tools: options, the values some options take, and scene files
# (*.mox) and folders as operands. One script for all four; bash-completion loads it under each
# tool's name. Written with bash's own compgen only, so it also works sourced on its own.

_mox_tools_files()
{
    # $1: the word so far; $2: a glob of the names to offer besides folders ('' for any file).
    local IFS=$'\n'
    if [[ -n $2 ]]; then
        COMPREPLY+=($(compgen -f -X "!$2" -- "$1") $(compgen -d -- "$1"))
    else
        COMPREPLY+=($(compgen -f -- "$1"))
    fi
}

_mox_tools_complete()
{
    local tool=${1##*/} cur=${COMP_WORDS[COMP_CWORD]} prev= options= operands=0 i
    COMPREPLY=()
    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
    local scenes='*.[mM][oO][xX]'

    case $tool in
    moxinfo)
        options='--raw --json --csv --recursive --files-from --null --jobs --quiet --password-file --help --version --'
        ;;
    moxdump)
        options='--json --password-file --help --version --'
        ;;
    moxconvert)
        options='--ascii --binary --file-version --compress --no-compress --no-clobber --encrypt --password-file --help --version --'
        ;;
    moxthumb)
        options='--size --help --version --'
        ;;
    *)
        return 0
        ;;
    esac

    case $prev in
    --password-file | --files-from)
        _mox_tools_files "$cur" ''
        return 0
        ;;
    --file-version)
        COMPREPLY=($(compgen -W '5800 6100 7100 7200' -- "$cur"))
        return 0
        ;;
    -s | --size)
        COMPREPLY=($(compgen -W '64 128 256 512 1024' -- "$cur"))
        return 0
        ;;
    -j | --jobs)
        return 0
        ;;
    esac

    # Options until "--"; count the operands before the word, since moxconvert and moxthumb
    # take IN then OUT.
    local optionsEnded=0 recursive=0
    for ((i = 1; i < COMP_CWORD; i++)); do
        local word=${COMP_WORDS[i]}
        if ((optionsEnded)) || [[ $word != -?* ]]; then
            case ${COMP_WORDS[i - 1]} in
            --password-file | --files-from | --file-version | -s | --size | -j | --jobs)
                ((optionsEnded)) || continue
                ;;
            esac
            ((operands++))
        elif [[ $word == -- ]]; then
            optionsEnded=1
        elif [[ $word == -r || $word == --recursive ]]; then
            recursive=1
        fi
    done

    if ((!optionsEnded)) && [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
        return 0
    fi
    if ((recursive)); then
        local IFS=$'\n'
        COMPREPLY=($(compgen -d -- "$cur"))
    elif [[ $tool == moxthumb ]] && ((operands >= 1)); then
        _mox_tools_files "$cur" '*.[pP][nN][gG]'
    else
        _mox_tools_files "$cur" "$scenes"
    fi
    return 0
}

complete -o filenames -F _mox_tools_complete moxinfo moxdump moxconvert moxthumb
