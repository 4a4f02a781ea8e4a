# Bash completion of vorn and vorn-check: their options, the values of --format and --color,
# the codes that --disable and --explain take (asked of vorn-check --list-codes, so that they
# are always the checker's own) and .vorn files. Installed as completions/vorn and
# completions/vorn-check, where bash-completion loads it when either is first completed.

# The word being completed as the command line has it: bash breaks words at = (and at :),
# which the options' values follow.
_vorn_word() {
    local line=${COMP_LINE:0:COMP_POINT}
    printf '%s' "${line##*[[:space:]]}"
}

# Sets COMPREPLY to the candidates, less the part of the word that bash does not replace: all
# up to its last word-break character, such as the = of --format= (itself a word of
# COMP_WORDS then, with nothing after it).
_vorn_reply() {
    local word=$1 kept=$1 breaks=${COMP_WORDBREAKS-$' \t\n"\'><=;|&(:'}
    shift
    while [[ -n $kept && $breaks != *"${kept: -1}"* ]]; do kept=${kept%?}; done
    COMPREPLY=()
    local candidate
    for candidate in "$@"; do COMPREPLY+=("${candidate#"$kept"}"); done
}

# .vorn files and folders, as bash-completion's _filedir gives them where it is loaded.
_vorn_files() {
    if declare -F _filedir > /dev/null; then
        local cur=$1  # which _filedir completes
        _filedir vorn
    else
        # Hidden folders only when asked for, as ls shows them.
        local hidden='.*'
        [[ $1 == .* || $1 == */.* ]] && hidden=''
        compopt -o filenames 2> /dev/null
        mapfile -t COMPREPLY < <(compgen -d -X "$hidden" -- "$1"; compgen -f -X '!*.vorn' -- "$1")
    fi
}

_vorn_codes() {
    local checker=${COMP_WORDS[0]}
    [[ $checker == *vorn-check ]] || checker=vorn-check
    "$checker" --list-codes 2> /dev/null | while read -r code _; do printf '%s\n' "$code"; done
}

_vorn() {
    local word prev=${COMP_WORDS[COMP_CWORD-1]}
    word=$(_vorn_word)
    COMPREPLY=()
    [[ $prev == -e ]] && return  # a line of program text
    if [[ $word == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W '--debug --help --version -i -e - --' -- "$word")
        return
    fi
    _vorn_files "$word"
}

_vorn_check() {
    local word prev=${COMP_WORDS[COMP_CWORD-1]} option="" value candidates=()
    word=$(_vorn_word)
    # An option's value, after = or as the next word.
    case $word in
        --format=* | --color=* | --severity=* | --max-warnings=* | --disable=* | --ignore=* | --select=* | \
            --extend-select=* | --explain=* | --stdin-filename=* | --output-file=*) option=${word%%=*} value=${word#*=} ;;
        -*) ;;
        *) case $prev in
               --format | --color | --severity | --max-warnings | --disable | --ignore | --select | --extend-select | \
                   --explain | --stdin-filename | --output-file | -o) option=$prev value=$word ;;
           esac ;;
    esac
    local prefix=${word%"$value"}
    case $option in
        --format) mapfile -t candidates < <(compgen -P "$prefix" -W 'text gcc json sarif github gitlab checkstyle junit' -- "$value") ;;
        --color) mapfile -t candidates < <(compgen -P "$prefix" -W 'auto always never' -- "$value") ;;
        --severity) mapfile -t candidates < <(compgen -P "$prefix" -W 'error warning hint' -- "$value") ;;
        --max-warnings) ;;  # a number: nothing to offer
        --explain) mapfile -t candidates < <(compgen -P "$prefix" -W "$(_vorn_codes)" -- "$value") ;;
        --stdin-filename | --output-file | -o)
            # Any file: readline's own completion of names.
            compopt -o default 2> /dev/null
            COMPREPLY=()
            return ;;
        --disable | --ignore | --select | --extend-select)
            # A list: complete its last code, after the ones before the last comma.
            local before=${value%"${value##*,}"}
            mapfile -t candidates < <(compgen -P "$prefix$before" -W "$(_vorn_codes)" -- "${value##*,}")
            compopt -o nospace 2> /dev/null ;;
        *)
            if [[ $word == -* ]]; then
                mapfile -t candidates < <(compgen -W '--hints --no-hints --severity= --format= --color= --disable=
                    --ignore= --select= --extend-select= --no-config -q --quiet --exit-zero --max-warnings= --fix
                    --diff --statistics --watch -o --output-file= --stdin-filename= --list-codes --explain= -h --help
                    --version - --' -- "$word")
                [[ ${#candidates[@]} == 1 && ${candidates[0]} == *= ]] && compopt -o nospace 2> /dev/null
            else
                _vorn_files "$word"
                return
            fi ;;
    esac
    _vorn_reply "$word" "${candidates[@]}"
}

complete -F _vorn vorn
complete -F _vorn_check vorn-check
