#!/usr/bin/env bash
# Vim with Debian's vim-ale, under tmux, as a user meets it: opening a program fills the
# location list, once from vorn-check as a command and once from vorn-ls over LSP, through
# the linters in editors/vim/ale_linters/.
#
#   vim_ale.sh VORN_CHECK VORN_LS
checker=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
server=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/checks.sh"
socket=$work/tmux.sock
printf 'print 0x1f;\nprint 5abc;\nexit 2.5;\nx;\n' > "$work/demo.vorn"

# run LINTER: opens the file in Vim with only that linter, and writes the location list.
run() {
    local linter=$1
    rm -f "$work/$linter.out"
    cat > "$work/$linter.vim" <<VIM
set nocompatible
filetype off
let &runtimepath = '$here/../editors/vim,' . &runtimepath
packadd ale
filetype plugin on
syntax on
let g:ale_linters = {'vorn': ['$linter']}
let g:ale_vorn_vorn_check_executable = '$checker'
let g:ale_vorn_vorn_ls_executable = '$server'
let g:ale_lint_on_enter = 1
let g:ale_set_loclist = 1
function! Report(timer) abort
    if len(getloclist(0)) >= 3
        call writefile(map(getloclist(0), 'v:val.lnum . ":" . v:val.col . " " . v:val.type . " " . v:val.text'), '$work/$linter.out')
        qall!
    endif
endfunction
call timer_start(100, 'Report', {'repeat': -1})
VIM
    tmux -S "$socket" new-session -d -s "$linter" -x 120 -y 40 "HOME=$work vim -N -u $work/$linter.vim -i NONE $work/demo.vorn"
    for _ in $(seq 150); do [ -s "$work/$linter.out" ] && break; sleep 0.1; done
    tmux -S "$socket" kill-session -t "$linter" 2> /dev/null
}

run vorn_check
grep -qx '2:7 W partial-number: prints 5: only `5` of `5abc` is read as a number' "$work/vorn_check.out" && pass \
    || fail "vorn_check: no partial-number: $(cat "$work/vorn_check.out" 2>&1)"
grep -q '^3:6 E unsupported-value: exit needs an integer' "$work/vorn_check.out" && pass || fail "vorn_check: no error: $(cat "$work/vorn_check.out" 2>&1)"
grep -q '^4:1 I no-effect: `x` has no effect' "$work/vorn_check.out" && pass || fail "vorn_check: no note: $(cat "$work/vorn_check.out" 2>&1)"

run vorn_ls
grep -q '^2:7 W .*prints 5: only `5` of `5abc` is read as a number' "$work/vorn_ls.out" && pass \
    || fail "vorn_ls: no partial-number: $(cat "$work/vorn_ls.out" 2>&1)"
grep -q '^3:6 E .*exit needs an integer' "$work/vorn_ls.out" && pass || fail "vorn_ls: no error: $(cat "$work/vorn_ls.out" 2>&1)"

tmux -S "$socket" kill-server 2> /dev/null
finish
