#!/usr/bin/env bash
# Hostile programs: binary files, NUL bytes, invalid UTF-8, huge words and literals, floods of
# empty statements, FIFOs and closed input. vorn must give the output the language defines,
# say nothing on standard error, and end with the status the program asks for.
#
#   hostile.sh VORN
vorn=$1
source "$(dirname "$0")/checks.sh"

# check NAME STATUS EXPECTED_OUTPUT_FILE -- COMMAND...: runs COMMAND (the program's output to
# $work/out, its errors to $work/err) and compares.
check() {
    local name=$1 want_status=$2 want_output=$3
    shift 4
    "$@" > "$work/out" 2> "$work/err"
    local status=$?
    if [ "$status" = "$want_status" ] && cmp -s "$work/out" "$want_output" && [ ! -s "$work/err" ]; then
        pass
    else
        fail "$name: status $status (expected $want_status), $(wc -c < "$work/out") output bytes, errors: $(head -c 200 "$work/err")"
    fi
}

# A program whose output no one wrote down: it must run to a normal end, silently on stderr,
# and give the same output twice.
check_runs() {
    local name=$1 program=$2
    "$vorn" "$program" > "$work/first" 2> "$work/err"
    local status=$?
    "$vorn" "$program" > "$work/second" 2>> "$work/err"
    if [ "$status" -lt 128 ] && [ ! -s "$work/err" ] && cmp -s "$work/first" "$work/second"; then
        pass
    else
        fail "$name: status $status, errors: $(head -c 200 "$work/err")"
    fi
}

big=50000000
: > "$work/empty"

check_runs "the interpreter itself as a program" "$vorn"
head -c 1000000 /dev/urandom > "$work/random.vorn"
check_runs "a megabyte of random bytes" "$work/random.vorn"

printf 'print "a\0b"; print \0x\0; \0\0; print 1\0; \0print 2;' > "$work/nul.vorn"
printf 'a\0b\n\0x\0\n1\n' > "$work/nul.out"
check "NUL bytes everywhere" 0 "$work/nul.out" -- "$vorn" "$work/nul.vorn"

printf 'print \xff\xfe\xc0\x80; print "\xed\xa0\x80 \xf8";' > "$work/utf8.vorn"
printf '\xff\xfe\xc0\x80\n\xed\xa0\x80 \xf8\n' > "$work/utf8.out"
check "invalid UTF-8" 0 "$work/utf8.out" -- "$vorn" "$work/utf8.vorn"

{ printf 'print '; head -c $big /dev/zero | tr '\0' 'w'; printf ';'; } > "$work/word.vorn"
{ head -c $big /dev/zero | tr '\0' 'w'; printf '\n'; } > "$work/word.out"
check "a 50 MB word" 0 "$work/word.out" -- "$vorn" "$work/word.vorn"

{ printf 'print '; head -c $big /dev/zero | tr '\0' '7'; printf ';'; } > "$work/digits.vorn"
{ head -c $big /dev/zero | tr '\0' '7'; printf '\n'; } > "$work/digits.out"
check "a 50 MB number that fits no type" 0 "$work/digits.out" -- "$vorn" "$work/digits.vorn"

# Number words whose many digits offset an exponent far beyond any double's: ordinary values.
zeros=$(head -c 100400 /dev/zero | tr '\0' '0')
printf 'print 1%se-100400;' "$zeros" > "$work/offset.vorn"
printf '1\n' > "$work/offset.out"
check "100,400 zeros offset by the exponent" 0 "$work/offset.out" -- "$vorn" "$work/offset.vorn"
printf 'exit 0.%s1e100401; print after;' "$zeros" > "$work/offset_exit.vorn"
printf 'Error: Unsupported value type\nafter\n' > "$work/offset_exit.out"
check "exit with a long decimal that is 1" 0 "$work/offset_exit.out" -- "$vorn" "$work/offset_exit.vorn"

{ printf 'print "'; head -c $big /dev/zero | tr '\0' ';'; } > "$work/open.vorn"
{ printf '"'; head -c $big /dev/zero | tr '\0' ';'; printf '\n'; } > "$work/open.out"
check "a 50 MB unterminated literal" 0 "$work/open.out" -- "$vorn" "$work/open.vorn"

{ head -c 1000000 /dev/zero | tr '\0' ';'; printf 'print 1;exit 4;'; } > "$work/empties.vorn"
printf '1\n' > "$work/one.out"
check "a million empty statements" 4 "$work/one.out" -- "$vorn" "$work/empties.vorn"

head -c 10000000 /dev/zero | tr '\0' '\\' > "$work/backslashes.vorn"
check "only backslashes" 0 "$work/empty" -- "$vorn" "$work/backslashes.vorn"
{ printf 'print '; head -c 1000001 /dev/zero | tr '\0' '\\'; printf ';print 2;'; } > "$work/odd.vorn"
{ head -c 1000001 /dev/zero | tr '\0' '\\'; printf ';print\n'; } > "$work/odd.out"
check "an odd run of backslashes shields the semicolon" 0 "$work/odd.out" -- "$vorn" "$work/odd.vorn"

mkfifo "$work/fifo.vorn"
(printf 'print "through a pipe";' > "$work/fifo.vorn") &
printf 'through a pipe\n' > "$work/fifo.out"
check "a FIFO" 0 "$work/fifo.out" -- "$vorn" "$work/fifo.vorn"

# A pipe whose writer waits: what a read completed runs then, and an exit reads no further (a
# run that waited for the writer's end would meet the timeout's 124).
mkfifo "$work/waiting.vorn"
(printf 'print 1;exit 3;'; exec sleep 60) > "$work/waiting.vorn" &
writer=$!
printf '1\n' > "$work/waiting.out"
check "an exit through a pipe whose writer waits" 3 "$work/waiting.out" -- timeout 20 "$vorn" - < "$work/waiting.vorn"
kill "$writer" 2> /dev/null
wait

# A pipe gives no size up front: a program of several times the first read's room.
python3 -c "import sys; sys.stdout.write(''.join(f'print {i}; x{i} \"y; z\" ({i});' for i in range(20000)))" > "$work/piped.vorn"
seq 0 19999 > "$work/piped.out"
check "a 580 KB program through a pipe" 0 "$work/piped.out" -- bash -c 'cat "$1" | "$0" -' "$vorn" "$work/piped.vorn"

printf 'Error: Could not read file: -: Bad file descriptor\n' > "$work/closed.out"
check "standard input closed" 1 "$work/closed.out" -- bash -c '"$0" - <&-' "$vorn"
check "standard input empty" 0 "$work/empty" -- "$vorn" - < /dev/null

# A program file truncated, appended to or replaced while it runs: the run takes what each read
# gives, and ends with status 0 and nothing on standard error. Its output, long values among
# it, fills the pipe to a reader that waits, so the change falls in the middle of the run.
python3 -c "import sys; sys.stdout.write(''.join(f'print \"{chr(97 + i % 26) * 300000}\"; print {i};\n' for i in range(4)))" \
    > "$work/long.vorn"
changed_while_running() {  # NAME CHANGE...: CHANGE runs on the file while vorn runs it
    local name=$1
    shift
    cp "$work/long.vorn" "$work/changing.vorn"
    { "$vorn" "$work/changing.vorn" 2> "$work/changing.err"; echo $? > "$work/changing.status"; } \
        | { sleep 0.2; cat > /dev/null; } &
    sleep 0.05
    "$@" "$work/changing.vorn"
    wait
    if [ "$(cat "$work/changing.status")" = 0 ] && [ ! -s "$work/changing.err" ]; then
        pass
    else
        fail "$name: status $(cat "$work/changing.status"), errors: $(head -c 200 "$work/changing.err")"
    fi
}
for size in 0 1 4096 70000 150000 300000 500000 700000 1000000; do
    changed_while_running "truncated to $size bytes" truncate -s "$size"
done
changed_while_running "appended to" bash -c 'printf "print 1;\n%.0s" {1..1000} >> "$1"' -
changed_while_running "replaced" bash -c 'printf "print 2;" > "$1.new" && mv "$1.new" "$1"' -
changed_while_running "rewritten in place" bash -c 'printf "print 3;" > "$1"' -

finish
