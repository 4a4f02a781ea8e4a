" ALE linter: vorn-ls, the vorn language server, over LSP. Its diagnostics, hovers and fixes
" are the checker's.
call ale#Set('vorn_vorn_ls_executable', 'vorn-ls')

call ale#linter#Define('vorn', {
\   'name': 'vorn_ls',
\   'lsp': 'stdio',
\   'executable': {b -> ale#Var(b, 'vorn_vorn_ls_executable')},
\   'command': '%e',
\   'project_root': {b -> fnamemodify(bufname(b), ':p:h')},
\})
