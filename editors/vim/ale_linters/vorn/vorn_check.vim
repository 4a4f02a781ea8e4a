" ALE linter: vorn-check as a command, on the buffer's text, in its one-line format; notes
" (words of no effect, code that never runs) come as ALE's information.
call ale#Set('vorn_vorn_check_executable', 'vorn-check')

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
\   'executable': {b -> ale#Var(b, 'vorn_vorn_check_executable')},
\   'command': '%e --format=gcc --hints -',
\   'callback': 'ale_linters#vorn#vorn_check#Handle',
\})
