" Vim compiler file for vorn-check: `:compiler vorn`, then `:make` fills the quickfix list
" with what vorn-check finds in the current file (notes included).
if exists('current_compiler')
  finish
endif
let current_compiler = 'vorn'

CompilerSet makeprg=vorn-check\ --format=gcc\ --hints\ %:S
CompilerSet errorformat=%f:%l:%c:\ %trror:\ %m,%f:%l:%c:\ %tarning:\ %m,%f:%l:%c:\ %tote:\ %m
