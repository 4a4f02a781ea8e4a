#!/usr/bin/env bash
# The Vim syntax file: each sample word, standing in `print WORD;`, gets the highlight group of
# the class the interpreter gives it, and a .vorn file is detected as vorn.
#
#   vim_syntax.sh
source "$(dirname "$0")/checks.sh"
editors=$(cd "$(dirname "$0")/../editors/vim" && pwd)
# The tree's files in place of /usr/share/vim/vimfiles, which holds vorn's where its package is
# installed.
runtime="set rtp-=/usr/share/vim/vimfiles rtp-=/usr/share/vim/vimfiles/after rtp^=$editors"

samples=(
    'print vornKeyword' 'exit vornKeyword' 'fun vornOther' 'int vornOther' '- vornOperator'
    '( vornDelimiter' 'Print vornWord' 'hello vornWord' '--5 vornWord' 'True vornWord'
    'true1 vornWord' '5 vornNumber' '-2 vornNumber' '3.14 vornNumber' '5abc vornNumber'
    '0x10 vornNumber' '.5 vornNumber' 'information vornNumber' 'nano vornNumber'
    'true vornBoolean' 'false vornBoolean' '"a;b" vornString' '\; vornEscape'
)
for sample in "${samples[@]}"; do
    word=${sample% *}
    printf 'print %s;\n' "$word" > "$work/sample.vorn"
    group=$(vim -Nu NONE -i NONE -es --cmd "$runtime" --cmd 'filetype on' --cmd 'syntax on' \
        -c 'put =&filetype . \" \" . synIDattr(synID(1, 7, 1), \"name\")' -c '1print' -c 'qa!' \
        "$work/sample.vorn" 2>&1 | head -n 1)
    [ "$group" = "vorn ${sample##* }" ] && pass || fail "$word: got '$group', expected 'vorn ${sample##* }'"
done
# A #! first line is a comment; the same text further down is not.
printf '#!/usr/bin/env vorn\n#!x;\n' > "$work/script.vorn"
groups=$(vim -Nu NONE -i NONE -es --cmd "$runtime" --cmd 'filetype on' --cmd 'syntax on' \
    -c 'put =synIDattr(synID(1, 1, 1), \"name\") . \" \" . synIDattr(synID(2, 1, 1), \"name\")' -c '$print' -c 'qa!' \
    "$work/script.vorn" 2>&1 | head -n 1)
[ "$groups" = "vornInterpreterLine vornWord" ] && pass || fail "#! lines: got '$groups'"
finish
