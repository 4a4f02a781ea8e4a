#!/usr/bin/env bash
# Output that cannot be written is no success: vorn stops, names the reason on standard error
# and ends with status 1, whatever status the program asked for. A broken pipe ends it by the
# signal, as it does other tools.
#
#   output_failures.sh VORN
vorn=$1
source "$(dirname "$0")/checks.sh"

# expect NAME STATUS STDERR PROGRAM REDIRECT: runs PROGRAM with standard output sent as REDIRECT.
expect() {
    local name=$1 want_status=$2 want_errors=$3 program=$4 redirect=$5
    printf '%s' "$program" > "$work/prog.vorn"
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
printf '%s' "$lines" > "$work/many.vorn"
first=$(env --default-signal=PIPE "$vorn" "$work/many.vorn" 2> "$work/err" | head -n 1; echo "status ${PIPESTATUS[0]}")
if [ "$first" = "$(printf '1\nstatus 141')" ] && [ ! -s "$work/err" ]; then
    pass
else
    fail "broken pipe: got $first, standard error: $(cat "$work/err")"
fi

finish
