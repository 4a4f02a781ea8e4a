#!/usr/bin/env bash
# The interactive session as a person meets it, through a pseudo-terminal (tmux): statements
# print as they complete, a statement spans lines, the up arrow recalls history, Ctrl-C drops
# the statement being typed, and Ctrl-D and exit give their statuses.
#
#   session_pty.sh VORN
vorn=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
source "$(dirname "$0")/checks.sh"
export HOME=$work
socket=$work/tmux.sock

# start NAME ARGS...: runs vorn -i in a fresh terminal; its status lands in $work/NAME.status.
start() {
    local name=$1
    shift
    rm -f "$work/$name.status"
    tmux -S "$socket" new-session -d -s "$name" -x 120 -y 40 \
        "$vorn -i $*; echo \$? > '$work/$name.status'; sleep 30"
    wait_for "$name" 'vorn> '
}
screen() { tmux -S "$socket" capture-pane -p -t "$1"; }
# type NAME TEXT: types TEXT and Enter (tmux takes a final ; as the end of its own command
# unless it is escaped); press NAME KEY...: presses keys.
type() {
    local text=$2
    [[ $text == *';' ]] && text="${text%;}\\;"
    tmux -S "$socket" send-keys -t "$1" -l "$text"
    tmux -S "$socket" send-keys -t "$1" Enter
}
press() { tmux -S "$socket" send-keys -t "$@"; }
# wait_for NAME TEXT: waits up to 10 s for TEXT on the screen.
wait_for() {
    for _ in $(seq 100); do
        screen "$1" | grep -qF -- "$2" && return 0
        sleep 0.1
    done
    return 1
}
status_of() {
    for _ in $(seq 100); do
        [ -s "$work/$1.status" ] && { cat "$work/$1.status"; return; }
        sleep 0.1
    done
    echo "none"
}
expect_screen() {  # NAME DESCRIPTION TEXT
    if wait_for "$1" "$3"; then pass; else fail "$2: the screen shows: $(screen "$1" | grep -v '^$' | tail -5)"; fi
}

start one
type one 'print 5;'
expect_screen one "a statement prints when its ; is typed" $'5\nvorn> '
type one 'print'
expect_screen one "an open statement prompts for more" '...>'
type one ' "two lines";'
expect_screen one "a statement spans lines" 'two lines'
press one Up Up Up Enter
sleep 0.3
[ "$(screen one | grep -c '^5$')" = 2 ] && pass || fail "the up arrow did not recall print 5;: $(screen one)"
type one 'print "abc'
wait_for one '...>' || true
press one C-c
sleep 0.3
type one 'print 8;'
expect_screen one "Ctrl-C drops the open statement" $'8\nvorn> '
type one 'exit 4;'
[ "$(status_of one)" = 4 ] && pass || fail "exit 4; ended with status $(status_of one)"
# libedit keeps its own format: a header line, and blanks written as \040.
grep -qxF "print\\0405;" "$work/.vorn_history" && pass || fail "no history saved: $(cat "$work/.vorn_history" 2>&1)"

start two
type two 'exit 3'
press two C-d
[ "$(status_of two)" = 3 ] && pass || fail "Ctrl-D after an open exit 3 ended with status $(status_of two)"

start three
type three 'print 9'
press three C-d
[ "$(status_of three)" = 0 ] && pass || fail "Ctrl-D ended with status $(status_of three)"
screen three | grep -qx '9' && pass || fail "Ctrl-D did not run the open statement: $(screen three)"

start four --debug
type four 'print 5; print 6;'
expect_screen four "the trace of each statement as it runs" $'Debug: print, 5, \n5\nDebug: print, 6, \n6'

tmux -S "$socket" kill-server 2> /dev/null
finish
