#!/usr/bin/env bash
# The Vim compiler file: :make runs vorn-check on the file, and the quickfix list holds its
# findings with their lines, columns and types.
#
#   vim_compiler.sh VORN_CHECK
checker=$1
source "$(dirname "$0")/checks.sh"
editors=$(cd "$(dirname "$0")/../editors/vim" && pwd)
mkdir -p "$work/bin"
ln -s "$(cd "$(dirname "$checker")" && pwd)/$(basename "$checker")" "$work/bin/vorn-check"
printf 'print 5abc;\nexit 2.5;\n' > "$work/demo.vorn"
# The tree's files in place of /usr/share/vim/vimfiles, which holds vorn's where its package is
# installed; vorn-check only from this build.
PATH=$work/bin:$(system_commands) vim -Nu NONE -i NONE -es \
    --cmd "set rtp-=/usr/share/vim/vimfiles rtp-=/usr/share/vim/vimfiles/after rtp^=$editors" -c 'compiler vorn' -c 'silent make' \
    -c 'redir! > '"$work"'/quickfix' -c 'for e in getqflist() | echo e.lnum . ":" . e.col . ":" . e.type . ":" . e.text | endfor' \
    -c 'redir END' -c 'qa!' "$work/demo.vorn" > /dev/null 2>&1
grep -q '^1:7:w:prints 5: only `5` of `5abc` is read as a number \[partial-number\]$' "$work/quickfix" && pass ||
    fail "no warning in the quickfix list: $(cat "$work/quickfix")"
grep -q '^2:6:e:exit needs an integer' "$work/quickfix" && pass || fail "no error in the quickfix list: $(cat "$work/quickfix")"
finish
