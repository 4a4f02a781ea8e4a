" Vim syntax for vorn programs: keywords, numbers, booleans, string literals and escapes,
" marked as the interpreter classifies words. Words end at a blank, ; , { } ( or ).
if exists('b:current_syntax')
  finish
endif

" Bare words are strings; the patterns after this one take precedence where they match.
syntax match vornWord        /\%(^\|[ ;,{}()]\)\@<=[^ ;,{}()"\\]\+/
syntax match vornNumber      /\%(^\|[ ;,{}()]\)\@<=[\t\r\x0b\x0c]*[+-]\=\%(\d\|\.\d\|\c\%(inf\|nan\)\)[^ ;,{}()"\\]*/
syntax match vornBoolean     /\%(^\|[ ;,{}()]\)\@<=\%(true\|false\)\%([ ;,{}()]\|$\)\@=/
syntax match vornKeyword     /\%(^\|[ ;,{}()]\)\@<=\%(print\|exit\)\%([ ;,{}()]\|$\)\@=/
syntax match vornOther       /\%(^\|[ ;,{}()]\)\@<=\%(fun\|return\|int\)\%([ ;,{}()]\|$\)\@=/
syntax match vornOperator    /\%(^\|[ ;,{}()]\)\@<=[-+*\/]\%([ ;,{}()]\|$\)\@=/
syntax match vornDelimiter   /[{}()]/
syntax match vornTerminator  /;/
syntax match vornEscape      /\\./
syntax region vornString     start=/"/ skip=/\\./ end=/"/ contains=vornEscape
" A first line that starts with #! is skipped by the interpreter.
syntax match vornInterpreterLine /\%1l^#!.*$/

highlight default link vornWord       String
highlight default link vornNumber     Number
highlight default link vornBoolean    Boolean
highlight default link vornKeyword    Statement
highlight default link vornOther      Keyword
highlight default link vornOperator   Operator
highlight default link vornDelimiter  Delimiter
highlight default link vornTerminator Delimiter
highlight default link vornEscape     SpecialChar
highlight default link vornString     String
highlight default link vornInterpreterLine Comment

let b:current_syntax = 'vorn'
