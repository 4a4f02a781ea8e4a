#!/usr/bin/env bash
# Shell completion as installed: the bash file answers complete -p and completes each kind of
# word (options, --format, --color, --severity, the codes of --disable and --explain, .vorn files), and a
# completion typed in a terminal under tmux gives it, in bash through bash-completion's own
# loader and in zsh through compinit.
#
#   completion.sh BUILD_DIR
build=$1
source "$(dirname "$0")/checks.sh"
system=$(system_commands)
cmake --install "$build" --prefix "$work/prefix" > /dev/null
completions=$work/prefix/share/bash-completion/completions
mkdir -p "$work/programs/sub" "$work/programs/.hidden"
touch "$work/programs/one.vorn" "$work/programs/two.vorn" "$work/programs/notes.txt"

# complete LINE: the candidates that the bash file gives for LINE (the cursor at its end), one
# a line, sorted, as bash splits the line into words.
complete_line() {
    PATH=$work/prefix/bin:$system bash --norc --noprofile -c '
        source "$1/vorn-check"
        line=$2
        read -ra COMP_WORDS <<< "$line"
        [[ $line == *" " ]] && COMP_WORDS+=("")
        # bash breaks words at = as well as at blanks
        words=()
        for word in "${COMP_WORDS[@]}"; do
            if [[ $word == --*=* ]]; then words+=("${word%%=*}" "=" ); [ -n "${word#*=}" ] && words+=("${word#*=}")
            else words+=("$word"); fi
        done
        # (after a closing =, the = itself is the word being completed, as bash has it)
        COMP_WORDS=("${words[@]}") COMP_CWORD=$((${#words[@]} - 1)) COMP_LINE=$line COMP_POINT=${#line}
        cd "$3"
        $(complete -p "${COMP_WORDS[0]}" | sed -E "s/.*-F ([^ ]+).*/\1/")
        printf "%s\n" "${COMPREPLY[@]}" | sort' _ "$completions" "$1" "$work/programs"
}

registered=$(bash --norc --noprofile -c 'source "$1/vorn"; complete -p vorn vorn-check' _ "$completions")
[ "$registered" = "complete -F _vorn vorn
complete -F _vorn_check vorn-check" ] && pass || fail "complete -p: $registered"

codes=$("$work/prefix/bin/vorn-check" --list-codes | cut -d' ' -f1 | sort | tr '\n' ' ')
# line | the candidates, a blank between them (what bash replaces: after the =, the whole word)
while IFS='|' read -r line wanted; do
    got=$(complete_line "$line" | tr '\n' ' ')
    [ "$got" = "$wanted" ] && pass || fail "completing '$line': got '$got', wanted '$wanted'"
done <<CASES
vorn --d|--debug 
vorn -|- -- --debug --help --version -e -i 
vorn-check --f|--fix --format= 
vorn-check --no|--no-config --no-hints 
vorn-check --e|--exit-zero --explain= --extend-select= 
vorn-check -|- -- --color= --diff --disable= --exit-zero --explain= --extend-select= --fix --format= --help --hints --ignore= --list-codes --max-warnings= --no-config --no-hints --output-file= --quiet --select= --severity= --statistics --stdin-filename= --version --watch -h -o -q 
vorn-check --s|--select= --severity= --statistics --stdin-filename= 
vorn-check --select=missing-value,par|missing-value,partial-number 
vorn-check --ignore=tab|tab-in-word 
vorn-check --severity=|error hint warning 
vorn-check --severity w|warning 
vorn-check --max-warnings | 
vorn-check --max-warnings=| 
vorn-check --format=|checkstyle gcc github gitlab json junit sarif text 
vorn-check --color=|always auto never 
vorn-check --explain=|$codes
vorn-check --format=s|sarif 
vorn-check --format s|sarif 
vorn-check --color=a|always auto 
vorn-check --explain=joi|joined-words 
vorn-check --disable=missing-value,par|missing-value,partial-number 
vorn-check --disable=|$codes
vorn-check |one.vorn sub two.vorn 
vorn |one.vorn sub two.vorn 
CASES

# A completion typed at a prompt: TYPED, then Tab TABS times; prints the screen, its runs of
# blanks squeezed, once each WANTED is on it, or after 6 s.
# Neither shell may reach the machine's own folders of vorn's completions (where its package is
# installed): bash-completion's loader is sourced from a copy that stands beside no completions
# folder, with only the prefix's share/ to look in; zsh's fpath is left without its site and
# vendor folders.
socket=$work/tmux.sock
mkdir -p "$work/bash-completion"
cp /usr/share/bash-completion/bash_completion "$work/bash-completion/"
bash_shell="bash --norc --noprofile"
bash_setup="PS1='$ '; source $work/bash-completion/bash_completion"
zsh_shell="zsh -f"
zsh_setup="PS1='%% '; fpath=($work/prefix/share/zsh/site-functions \${fpath:#*/(site-functions|vendor-completions)}); autoload -Uz compinit; compinit -u -d $work/zcompdump"
screen_after() {
    local shell=$1 setup=$2 typed=$3 tabs=$4
    shift 4
    tmux -S "$socket" new-session -d -s typed -x 200 -y 20 -c "$work/programs" \
        "env -i HOME=$work TERM=xterm PATH=$work/prefix/bin:$system XDG_DATA_DIRS=$work/prefix/share $shell"
    sleep 0.5
    tmux -S "$socket" send-keys -t typed "$setup" Enter
    sleep 0.5
    tmux -S "$socket" send-keys -t typed "clear" Enter
    sleep 0.3
    tmux -S "$socket" send-keys -t typed "$typed"
    for _ in $(seq "$tabs"); do sleep 0.2; tmux -S "$socket" send-keys -t typed Tab; done
    local shown="" wanted all
    for _ in $(seq 30); do
        sleep 0.2
        shown=$(tmux -S "$socket" capture-pane -p -t typed | tr -s ' ')
        all=yes
        for wanted in "$@"; do grep -qF -- "$wanted" <<< "$shown" || all=no; done
        [ $all = yes ] && break
    done
    tmux -S "$socket" kill-session -t typed 2> /dev/null
    printf '%s\n' "$shown"
}

# typed SHELL TYPED WANTED: Tab after TYPED shows WANTED (SHELL: bash or zsh).
typed() {
    local command=${1}_shell setup=${1}_setup
    screen_after "${!command}" "${!setup}" "$2" 1 "$3" | grep -qF -- "$3" && pass \
        || fail "$1: '$2' and Tab did not give '$3'"
}
typed bash "vorn-check --disable=missing-value,unre" "vorn-check --disable=missing-value,unreachable"
typed bash "vorn o" "vorn one.vorn"
typed zsh "vorn-check --format=sa" "vorn-check --format=sarif"
typed zsh "vorn-check --explain=joi" "vorn-check --explain=joined-words"
typed zsh "vorn-check --severity=w" "vorn-check --severity=warning"
typed zsh "vorn-check --exit-z" "vorn-check --exit-zero"

# An option's = and nothing after it: Tab (twice in bash, where the first finds no common start)
# lists the values, and the line the shell shows after them is as typed, its = once.
# shell | Tabs | typed | the whole line after them | in the list
while IFS='|' read -r shell tabs line after listed; do
    command=${shell}_shell setup=${shell}_setup
    shown=$(screen_after "${!command}" "${!setup}" "$line" "$tabs" "$listed" "$after")
    grep -qxF -- "$after" <<< "$shown" && grep -qF -- "$listed" <<< "$shown" && pass \
        || fail "$shell: '$line' and $tabs Tab: wanted '$after' and '$listed', got: $(grep -v '^$' <<< "$shown" | head -3)"
done <<'CASES'
bash|2|vorn-check --format=|$ vorn-check --format=|checkstyle gcc github gitlab json junit sarif text
bash|2|vorn-check --color=|$ vorn-check --color=|always auto never
bash|2|vorn-check --disable=|$ vorn-check --disable=|byte-order-mark
bash|2|vorn-check --explain=|$ vorn-check --explain=|byte-order-mark
zsh|1|vorn-check --format=|% vorn-check --format=|checkstyle gcc github gitlab json junit sarif text
zsh|1|vorn-check --color=|% vorn-check --color=|always auto never
zsh|1|vorn-check --severity=|% vorn-check --severity=|error hint warning
zsh|1|vorn-check --disable=|% vorn-check --disable=|byte-order-mark -- warning
CASES
tmux -S "$socket" kill-server 2> /dev/null
finish
