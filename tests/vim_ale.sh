#!/usr/bin/env bash
# Vim with Debian's vim-ale, under tmux, as a user meets it once the package is installed, with
# the vimrc the docs give (packadd! ale, filetype plugin on, syntax on): the server is the one
# linter by default, each finding listed once; vorn_check when chosen; and vorn_check as the
# fallback where vorn-ls is not on PATH.
#
#   vim_ale.sh ROOT    (the package's files under ROOT: ROOT/usr/bin, ROOT/usr/share/vim/...)
root=$(cd "$1" && pwd) || { echo "FAIL no package unpacked in $1"; echo "0 passed, 1 failed"; exit 1; }
here=$(cd "$(dirname "$0")" && pwd)
source "$here/checks.sh"
socket=$work/tmux.sock
system=$(system_commands)
printf 'print 0x1f;\nprint 5abc;\nexit 2.5;\nx;\n' > "$work/demo.vorn"
mkdir -p "$work/checker-only"
ln -s "$root/usr/bin/vorn-check" "$work/checker-only/vorn-check"

# run NAME PATH [VIMRC LINE]: opens the file in Vim with the docs' vimrc (and the line), once
# ALE has no linter left running writes its list: "line:column type linter code".
run() {
    local name=$1 path=$2 extra=${3:-}
    rm -f "$work/$name.out"
    printf 'packadd! ale\nfiletype plugin on\nsyntax on\n%s\n' "$extra" > "$work/vimrc"
    cat > "$work/report.vim" <<VIM
let g:ale_lint_on_enter = 1
function! Report(timer) abort
    let l:found = ale#engine#GetLoclist(bufnr(''))
    if len(l:found) >= 3 && !ale#engine#IsCheckingBuffer(bufnr(''))
        call writefile(map(copy(l:found), 'v:val.lnum . ":" . v:val.col . " " . v:val.type . " " . v:val.linter_name . " " . get(v:val, "code", "")'), '$work/$name.out')
        qall!
    endif
endfunction
call timer_start(500, 'Report', {'repeat': -1})
VIM
    # Debian's Vim reads /usr/share/vim/vimfiles; here the package's copy of it stands in its
    # place, so that vorn's files installed on the machine are not read (ALE is still found
    # there, through 'packpath'). Vim ends itself after 60 s, so that a session that can no
    # longer be reached (its socket's folder gone) does not live on.
    tmux -S "$socket" new-session -d -s "$name" -x 120 -y 40 \
        "HOME=$work PATH=$path timeout --foreground 60 vim -N -u $work/vimrc -i NONE \
         --cmd 'set rtp-=/usr/share/vim/vimfiles rtp-=/usr/share/vim/vimfiles/after rtp^=$root/usr/share/vim/vimfiles' \
         -c 'source $work/report.vim' $work/demo.vorn"
    for _ in $(seq 150); do [ -s "$work/$name.out" ] && break; sleep 0.1; done
    tmux -S "$socket" kill-session -t "$name" 2> /dev/null
}
got() { sort "$work/$1.out" 2> /dev/null | tr '\n' '|'; }

run default "$root/usr/bin:$system"
# (ALE shows every finding of a server that is no error as a warning, notes too.)
[ "$(got default)" = "2:7 W vorn_ls partial-number|3:6 E vorn_ls unsupported-value|4:1 W vorn_ls no-effect|" ] && pass \
    || fail "by default: not the server's findings, each once: $(got default)"
run chosen "$root/usr/bin:$system" "let g:ale_linters = {'vorn': ['vorn_check']}"
[ "$(got chosen)" = "2:7 W vorn_check partial-number|3:6 E vorn_check unsupported-value|4:1 I vorn_check no-effect|" ] && pass \
    || fail "vorn_check chosen: $(got chosen)"
run fallback "$work/checker-only:$system"
[ "$(got fallback)" = "2:7 W vorn_check partial-number|3:6 E vorn_check unsupported-value|4:1 I vorn_check no-effect|" ] && pass \
    || fail "vorn_check without vorn-ls: $(got fallback)"

tmux -S "$socket" kill-server 2> /dev/null
finish
