#!/usr/bin/env bash
# Running out of memory: under a small address-space limit a program too large to hold ends
# with what was pending on standard output flushed, "vorn: out of memory" on standard error
# and status 1; vorn-check goes through a program of 20 MB, and fixes one, in 3 bytes a source
# byte, and says when memory runs out. Sanitizers and valgrind reserve more address space than
# the limit allows, so this check runs on the plain build alone.
#
#   out_of_memory.sh VORN [VORN-CHECK]    (a build without the tools checks vorn alone)
vorn=$1
check=${2:-}
source "$(dirname "$0")/checks.sh"

# A trace needs the whole program in memory: one larger than the limit cannot be traced.
head -c 128000000 /dev/zero | tr '\0' 'w' > "$work/huge.vorn"
printf 'Debug: Logger initialised!\n' > "$work/want.out"
(ulimit -v 102400; exec "$vorn" --debug "$work/huge.vorn") > "$work/out" 2> "$work/err"
status=$?
if [ "$status" = 1 ] && cmp -s "$work/out" "$work/want.out" && [ "$(cat "$work/err")" = "vorn: out of memory" ]; then
    pass
else
    fail "a 128 MB word under a 100 MB limit: status $status, output $(od -c "$work/out" | head -3), errors $(head -c 200 "$work/err")"
fi

# The run's memory grows with its longest word, not with the program: 3 million prints, 3
# million statements in error (whose error lines the run keeps no log of) and 4 million words
# that line feeds cut each run under a 16 MiB limit.
yes 'print 1;' | head -n 3000000 > "$work/prints.vorn"
yes 'print (;' | head -n 3000000 > "$work/errors.vorn"
yes 'ab' | head -n 4000000 | awk '{ printf "%s\ncd ", $0 }' > "$work/cut.vorn"
for program in prints errors cut; do
    (ulimit -v 16384; exec "$vorn" "$work/$program.vorn") > /dev/null 2> "$work/err"
    status=$?
    if [ "$status" = 0 ] && [ ! -s "$work/err" ]; then
        pass
    else
        fail "$program ($(wc -c < "$work/$program.vorn") bytes) under a 16 MiB limit: status $status, $(head -c 200 "$work/err")"
    fi
done
rm -f "$work/prints.vorn" "$work/errors.vorn" "$work/cut.vorn"

# A word of 100 MiB is held once, whether or not a line feed cuts it (the run gathers a cut
# word's bytes, and keeps no copy of them in what it has read): both print it under a limit
# that a word held twice exceeds.
for cut in "" $'\n'; do
    { printf 'print ab%scd' "$cut"; head -c 104857600 /dev/zero | tr '\0' 'x'; printf ';\n'; } > "$work/word.vorn"
    (ulimit -v 215000; exec "$vorn" "$work/word.vorn") > "$work/out" 2> "$work/err"
    status=$?
    printed=$(wc -c < "$work/out")
    if [ "$status" = 0 ] && [ "$printed" = 104857605 ]; then
        pass
    else
        fail "a 100 MiB word${cut:+ cut by a line feed} under a 210 MiB limit: status $status, $printed bytes, $(head -c 200 "$work/err")"
    fi
done
rm -f "$work/word.vorn"

# A word that never ends, streamed from a device of zeros: it grows until memory runs out,
# and the run ends as any that runs out does, long before the machine's memory is gone.
(ulimit -v 204800; exec timeout 60 "$vorn" /dev/zero) > "$work/out" 2> "$work/err"
status=$?
if [ "$status" = 1 ] && [ ! -s "$work/out" ] && [ "$(cat "$work/err")" = "vorn: out of memory" ]; then
    pass
else
    fail "an endless word: status $status, $(wc -c < "$work/out") output bytes, errors $(head -c 200 "$work/err")"
fi

[ -n "$check" ] || { finish; exit; }

# vorn-check holds the program and its analysis in parts: 20 MB of prints, of prints without
# semicolons (one statement), of prints with CRLF line ends (one run of no effect, and a fix with
# an edit a line, which the text format checks and SARIF writes out) and of lines with a tab in
# each (a warning a line) are checked in 60 MiB. The same program in 24 MiB leaves memory short:
# said, with status 2.
for program in prints unended crlf crlf-text crlf-sarif tabs; do
    format=gcc
    case $program in
        prints) line='print 5;\n' status=0 lines=0 ;;
        unended) line='print 5 \n' status=0 lines=0 ;;
        crlf) line='print 5;\r\n' status=1 lines=1 ;;
        crlf-text) line='print 5;\r\n' status=1 lines=4 format=text ;;
        crlf-sarif) line='print 5;\r\n' status=1 lines=18000219 format=sarif ;;
        tabs) line='print\tx;\n' status=1 lines=2222222 ;;
    esac
    python3 -c "import sys; sys.stdout.buffer.write(b'$line' * (20000000 // len(b'$line')))" > "$work/$program.vorn"
    (ulimit -v 61440; exec "$check" --no-config --format=$format "$work/$program.vorn") > "$work/out" 2> "$work/err"
    got=$?
    if [ "$got" = "$status" ] && [ "$(wc -l < "$work/out")" = "$lines" ] && [ ! -s "$work/err" ]; then
        pass
    else
        fail "vorn-check --format=$format on 20 MB of $program under a 60 MiB limit: status $got, $(wc -l < "$work/out") lines, $(head -c 200 "$work/err")"
    fi
    rm -f "$work/$program.vorn"
done
# --fix holds the old text, the new one and the analyses of a piece of it: 20 MB of CRLF prints
# (one fix, an edit a line) and of CRLF lines with a tab in each (a fix a line) are diffed (every
# line changed) and fixed in 60 MiB, to LF lines with a blank for each tab.
for line in 'print 5;' 'print\tx;'; do
    python3 -c "import sys; sys.stdout.buffer.write(b'$line\r\n' * 2000000)" > "$work/fix.vorn"
    python3 -c "import sys; sys.stdout.buffer.write(b'$line\n'.replace(b'\t', b' ') * 2000000)" > "$work/want.vorn"
    (ulimit -v 61440; exec "$check" --no-config --diff "$work/fix.vorn") > "$work/out" 2> "$work/err"
    got=$?
    if [ "$got" = 1 ] && [ "$(wc -l < "$work/out")" = 4000003 ] && [ ! -s "$work/err" ]; then
        pass
    else
        fail "vorn-check --diff on 20 MB of CRLF '$line' lines under a 60 MiB limit: status $got, $(wc -l < "$work/out") lines, $(head -c 200 "$work/err")"
    fi
    (ulimit -v 61440; exec "$check" --no-config --fix "$work/fix.vorn") > "$work/out" 2> "$work/err"
    got=$?
    if [ "$got" = 0 ] && cmp -s "$work/fix.vorn" "$work/want.vorn" && [ ! -s "$work/err" ]; then
        pass
    else
        fail "vorn-check --fix on 20 MB of CRLF '$line' lines under a 60 MiB limit: status $got, $(head -c 200 "$work/out"), $(head -c 200 "$work/err")"
    fi
    rm -f "$work/fix.vorn" "$work/want.vorn"
done
python3 -c "import sys; sys.stdout.buffer.write(b'print\tx;\n' * 2222222)" > "$work/tabs.vorn"
(ulimit -v 24576; exec "$check" --format=gcc "$work/tabs.vorn") > "$work/out" 2> "$work/err"
got=$?
if [ "$got" = 2 ] && [ "$(cat "$work/err")" = "vorn-check: out of memory" ]; then
    pass
else
    fail "vorn-check on 20 MB under a 24 MiB limit: status $got, $(head -c 200 "$work/err")"
fi
rm -f "$work/tabs.vorn"
finish
