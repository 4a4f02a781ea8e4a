#!/usr/bin/env bash
# Output that cannot be written is no success: vorn stops, names the reason on standard error
# and ends with status 1, whatever status the program asked for. A broken pipe ends it by the
# signal, as it does other tools.
#
#   output_failures.sh VORN
vorn=$1
source "$(dirname "$0")/checks.sh"

# Blanks that make a program large enough to have its output written by a second thread.
padding=$(printf '%*s' 300000 '')

# expect NAME STATUS STDERR PROGRAM REDIRECT: runs PROGRAM with standard output sent as REDIRECT,
# as it is and padded to more than 256 KiB.
expect() {
    expect_one "$@" ""
    expect_one "$1 (large program)" "$2" "$3" "$4" "$5" "$padding"
}

expect_one() {
    local name=$1 want_status=$2 want_errors=$3 program=$4 redirect=$5 pad=$6
    printf '%s%s' "$program" "$pad" > "$work/prog.vorn"
    bash -c "\"\$0\" \"\$1\" $redirect" "$vorn" "$work/prog.vorn" 2> "$work/err"
    local status=$?
    local errors
    errors=$(cat "$work/err")
    if [ "$status" = "$want_status" ] && [ "$errors" = "$want_errors" ]; then
        pass
    else
        fail "$name: status $status (expected $want_status), standard error: $errors"
    fi
}

full='vorn: write error: No space left on device'
closed='vorn: write error: Bad file descriptor'
expect "print to a full disk" 1 "$full" 'print 1; print 2;' '> /dev/full'
expect "only an error line, lost at the final flush" 1 "$full" 'print print;' '> /dev/full'
expect "exit after lost output" 1 "$full" 'print print; exit 3;' '> /dev/full'
expect "exit after a lost print" 1 "$full" 'print 1; exit 3;' '> /dev/full'
expect "nothing to write is no failure" 3 "" 'exit 3;' '> /dev/full'
expect "an empty program writes nothing" 0 "" '' '> /dev/full'
expect "closed standard output" 1 "$closed" 'print 1;' '>&-'
expect "usage text to a full disk" 1 "$full" '' '--help > /dev/full'

# A reader that stops early: vorn ends by SIGPIPE, like other tools, and the first line arrived.
lines=$(for i in $(seq 1 20000); do printf 'print %d;' "$i"; done)
for pad in "" "$padding"; do
    printf '%s%s' "$lines" "$pad" > "$work/many.vorn"
    first=$(env --default-signal=PIPE "$vorn" "$work/many.vorn" 2> "$work/err" | head -n 1; echo "status ${PIPESTATUS[0]}")
    if [ "$first" = "$(printf '1\nstatus 141')" ] && [ ! -s "$work/err" ]; then
        pass
    else
        fail "broken pipe (${#pad} blanks): got $first, standard error: $(cat "$work/err")"
    fi
done

# A large program's output arrives whole and in order, one write per printed line, and its
# exit status is kept. Every ten-thousandth value is too long for the writer's ring and is
# written in place, between the writer's writes, into the same file.
values='BEGIN {
    big = "x"; while (length(big) < 300000) big = big big; big = substr(big, 1, 300000)
    for (i = 1; i <= 30000; i++) {
        x = i % 10000 == 0 ? big : substr(big, 1, i % 50)
        printf FORMAT, i, x
    }
}'
awk -v FORMAT='print %d; print "%s";\n' "$values" > "$work/large.vorn"
printf '%s' "$padding" "print print; exit 7;" >> "$work/large.vorn"
"$vorn" "$work/large.vorn" > "$work/large.out" 2> "$work/err"
status=$?
{
    awk -v FORMAT='%d\n%s\n' "$values"
    printf 'Error: Expected a value after print statement\n'
} > "$work/large.expected"
if [ "$status" = 7 ] && cmp -s "$work/large.out" "$work/large.expected" && [ ! -s "$work/err" ]; then
    pass
else
    fail "large program: status $status, $(cmp "$work/large.out" "$work/large.expected" 2>&1), standard error: $(cat "$work/err")"
fi
strace -f -qq -e trace=write -e signal=none -o "$work/trace" "$vorn" "$work/large.vorn" > /dev/null
# One write a line, but a value longer than the console's buffer goes out on its own, and its
# line end after it: three more.
writes=$(grep -c 'write(1,' "$work/trace")
if [ "$writes" = 60004 ]; then pass; else fail "large program: $writes writes for 60001 lines, three of them long"; fi

finish
