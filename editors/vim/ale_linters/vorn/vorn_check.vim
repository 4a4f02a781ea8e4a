" ALE linter: vorn-check as a command, on the buffer's text, in its one-line format; notes
" (words of no effect, code that never runs) come as ALE's information. It is the fallback of
" vorn_ls, which gives the same findings: where vorn-ls is on PATH it stands aside, unless it
" is chosen by name (let g:ale_linters = {'vorn': ['vorn_check']}), so that no finding is
" listed twice.
call ale#Set('vorn_vorn_check_executable', 'vorn-check')
call ale#Set('vorn_vorn_ls_executable', 'vorn-ls')

function! ale_linters#vorn#vorn_check#Chosen(buffer) abort
    let l:linters = getbufvar(a:buffer, 'ale_linters', get(g:, 'ale_linters', {}))
    if type(l:linters) == v:t_dict
        let l:linters = get(l:linters, 'vorn', [])
    endif
    return type(l:linters) == v:t_list && index(l:linters, 'vorn_check') >= 0
endfunction

function! ale_linters#vorn#vorn_check#Executable(buffer) abort
    if !ale_linters#vorn#vorn_check#Chosen(a:buffer) && executable(ale#Var(a:buffer, 'vorn_vorn_ls_executable'))
        return ''
    endif
    return ale#Var(a:buffer, 'vorn_vorn_check_executable')
endfunction

function! ale_linters#vorn#vorn_check#Handle(buffer, lines) abort
    let l:pattern = '\v^[^:]+:(\d+):(\d+): (error|warning|note): (.*) \[([a-z-]+)\]$'
    let l:types = {'error': 'E', 'warning': 'W', 'note': 'I'}
    let l:output = []

    for l:match in ale#util#GetMatches(a:lines, l:pattern)
        call add(l:output, {
        \   'lnum': str2nr(l:match[1]),
        \   'col': str2nr(l:match[2]),
        \   'type': l:types[l:match[3]],
        \   'text': l:match[4],
        \   'code': l:match[5],
        \})
    endfor

    return l:output
endfunction

call ale#linter#Define('vorn', {
\   'name': 'vorn_check',
\   'executable': function('ale_linters#vorn#vorn_check#Executable'),
\   'command': '%e --format=gcc --hints -',
\   'callback': 'ale_linters#vorn#vorn_check#Handle',
\})
