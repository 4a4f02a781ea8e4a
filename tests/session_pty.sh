#!/usr/bin/env bash
# The interactive session as a person meets it, through a pseudo-terminal (tmux): statements
# print as they complete, a statement spans lines, the up arrow recalls history, Ctrl-C drops
# the statement being typed (in a history search too), a statement that did nothing is
# explained beneath it, and Ctrl-D and exit give their statuses.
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
# The screen's last lines, as many as TEXT has, blanks at line ends and empty lines at the
# bottom dropped.
last_lines() {  # NAME TEXT
    local count
    count=$(printf '%s\n' "$2" | wc -l)
    screen "$1" | sed -e 's/ *$//' | sed -e :a -e '/^\n*$/{$d;N;ba' -e '}' | tail -n "$count"
}
# wait_for NAME TEXT: waits up to 10 s until the screen ends in exactly the lines of TEXT.
wait_for() {
    local wanted
    wanted=$(printf '%s\n' "$2" | sed -e 's/ *$//')
    for _ in $(seq 100); do
        [ "$(last_lines "$1" "$2")" = "$wanted" ] && return 0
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
    if wait_for "$1" "$3"; then pass; else fail "$2: the screen ends in: $(last_lines "$1" "$3")"; fi
}

start one
# The greeting fits 80 columns, and the prompt follows it.
[ "$(screen one | awk '{ if (length($0) > max) max = length($0) } END { print max }')" -le 80 ] && pass \
    || fail "a greeting line is wider than 80 columns: $(screen one)"
[[ "$(last_lines one $'greeting\nprompt')" == *$'Ctrl-C drops what is typed.\nvorn>' ]] && pass \
    || fail "no prompt right after the greeting: $(screen one)"
type one 'print 5;'
expect_screen one "a statement prints when its ; is typed" $'vorn> print 5;\n5\nvorn> '
type one 'print'
expect_screen one "an open statement prompts for more" $'vorn> print\n...> '
type one ' "two lines";'
expect_screen one "a statement spans lines" $'...>  "two lines";\ntwo lines\nvorn> '
press one Up
expect_screen one "the up arrow recalls a statement typed over two lines as one" $'vorn> print "two lines";'
press one Enter
expect_screen one "and runs it" $'vorn> print "two lines";\ntwo lines\nvorn> '
press one Up Up Enter
expect_screen one "the up arrow recalls print 5;" $'vorn> print 5;\n5\nvorn> '
type one 'print "abc'
wait_for one $'vorn> print "abc\n...> ' || true
press one C-c
sleep 0.3
type one 'print 8;'
expect_screen one "Ctrl-C drops the open statement" $'vorn> print 8;\n8\nvorn> '
type one 'print "def'
wait_for one $'vorn> print "def\n...> ' || true
press one C-r
tmux -S "$socket" send-keys -t one -l 'print'
sleep 0.3
press one C-c
sleep 0.3
type one 'print 6;'
expect_screen one "Ctrl-C in a history search drops the search and the open statement, and the session goes on" \
    $'vorn> print 6;\n6\nvorn> '
type one 'print é€😀;'
expect_screen one "UTF-8 typed is kept" $'vorn> print é€😀;\né€😀\nvorn> '
tmux -S "$socket" send-keys -t one -l 'print '
tmux -S "$socket" send-keys -t one -H ff
type one 'x;'
wait_for one 'vorn> ' && screen one | grep -qF 'vorn> print \U+DCFFx;' && pass \
    || fail "a byte that is no UTF-8 is not shown escaped: $(screen one)"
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

# vorn - on a terminal reads the program until the first Ctrl-D.
tmux -S "$socket" new-session -d -s dash -x 120 -y 40 "$vorn - ; echo \$? > '$work/dash.status'; sleep 30"
sleep 0.5
type dash 'print 7;'
press dash C-d
[ "$(status_of dash)" = 0 ] && screen dash | grep -qx '7' && pass \
    || fail "vorn - on a terminal did not end at the first Ctrl-D: status $(status_of dash), $(screen dash)"

start four --debug
type four 'print 5; print 6;'
expect_screen four "the trace of each statement as it runs" $'Debug: print, 5, \n5\nDebug: print, 6, \n6\nvorn> '

# A statement that did nothing, or other than it shows, is explained beneath it, dim, with its
# code; one that printed what it shows is not, nor one whose error line says it already.
start explained
type explained 'print'
type explained '7;'
expect_screen explained "a statement joined to the next line is explained" \
    $'...> 7;\n`print7` has no effect: only print and exit do anything [no-effect]\nvorn> '
type explained 'print 5abc;'
expect_screen explained "a partial number is explained under what it printed" \
    $'vorn> print 5abc;\n5\nprints 5: only `5` of `5abc` is read as a number [partial-number]\nvorn> '
type explained 'print 5;'
expect_screen explained "a statement that did what it shows is not explained" $'vorn> print 5;\n5\nvorn> '
type explained 'print (;'
expect_screen explained "an error line is not explained again" $'vorn> print (;\nError: Expected a value after print statement\nvorn> '
tmux -S "$socket" capture-pane -p -e -t explained | grep -qF $'\e[2m`print7`' && pass \
    || fail "the explanation is not dim: $(tmux -S "$socket" capture-pane -p -e -t explained | grep -F print7 | od -c | head -2)"
start unexplained --no-explain
type unexplained 'prnt 4;'
expect_screen unexplained "--no-explain explains nothing" $'vorn> prnt 4;\nvorn> '
mkdir -p "$work/quiet-session"
printf 'explain=no\n' > "$work/quiet-session/.vorn-check"
tmux -S "$socket" new-session -d -s settled -x 120 -y 40 -c "$work/quiet-session" "$vorn -i; sleep 30"
wait_for settled 'vorn> '
type settled 'prnt 4;'
expect_screen settled "explain=no in a .vorn-check explains nothing" $'vorn> prnt 4;\nvorn> '
# Output into a file, from a terminal, stays what the run writes (after the greeting).
tmux -S "$socket" new-session -d -s filed -x 120 -y 40 "$vorn -i > '$work/filed.out'; echo \$? > '$work/filed.status'; sleep 30"
sleep 0.5
type filed 'prnt 4; print 5abc;'
type filed 'exit 0;'
[ "$(status_of filed)" = 0 ] && [ "$(tail -n 1 "$work/filed.out")" = 5 ] && ! grep -q 'no-effect\|partial-number' "$work/filed.out" && pass \
    || fail "a session's output into a file holds more than the run wrote: $(od -c "$work/filed.out" | head -3)"

# Bytes reach the run exactly as typed, UTF-8 or not (the line shows what is no UTF-8 escaped):
# each row's bytes typed after print and before x;, and printed back.
typed_bytes=(
    "ff fe c3"      # no UTF-8, and a lead byte cut short
    "ed b2 80"      # a surrogate encoded, which is no UTF-8
    "80"            # a lone continuation byte
    "c2 80"         # U+0080, the first of two bytes
    "f0 a0 80 80"   # U+20000, of four bytes
)
tmux -S "$socket" new-session -d -s five -x 120 -y 40 "$vorn -i > '$work/bytes.out'; sleep 30"
for _ in $(seq 100); do grep -q 'what is typed' "$work/bytes.out" 2> /dev/null && break; sleep 0.1; done
: > "$work/bytes.want"
for bytes in "${typed_bytes[@]}"; do
    tmux -S "$socket" send-keys -t five -l 'print '
    # shellcheck disable=SC2086
    tmux -S "$socket" send-keys -t five -H $bytes
    tmux -S "$socket" send-keys -t five -l 'x\;'
    tmux -S "$socket" send-keys -t five Enter
    printf "$(printf '\\x%s' $bytes)x\n" >> "$work/bytes.want"
done
tmux -S "$socket" send-keys -t five -l 'print é; exit 0\;'
tmux -S "$socket" send-keys -t five Enter
printf '\303\251\n' >> "$work/bytes.want"
for _ in $(seq 100); do grep -q 'é' "$work/bytes.out" 2> /dev/null && break; sleep 0.1; done
tail -c "$(wc -c < "$work/bytes.want")" "$work/bytes.out" | cmp -s - "$work/bytes.want" && pass \
    || fail "typed bytes were not kept: $(tail -c 40 "$work/bytes.out" | od -c | head -4)"

# In the C locale a line keeps what is typed past ASCII, its history line stores it escaped,
# and a session after it recalls the line as typed.
mkdir -p "$work/plain"
tmux -S "$socket" new-session -d -s seven -x 120 -y 40 \
    "HOME=$work/plain LC_ALL=C $vorn -i; echo \$? > '$work/seven.status'; sleep 30"
wait_for seven 'vorn> '
type seven 'print "é";'
expect_screen seven "in the C locale a typed é reaches the run" $'\xc3\xa9\nvorn> '
type seven 'exit 0;'
[ "$(status_of seven)" = 0 ] && pass || fail "the session in the C locale ended with status $(status_of seven)"
grep -qxF 'print\040"\M-C\M-)";' "$work/plain/.vorn_history" && pass \
    || fail "the C locale's history line is not the bytes escaped: $(od -c "$work/plain/.vorn_history" | head -3)"
tmux -S "$socket" new-session -d -s eight -x 120 -y 40 "HOME=$work/plain LC_ALL=C $vorn -i; sleep 30"
wait_for eight 'vorn> '
press eight Up Up Enter
expect_screen eight "the history line recalled in the C locale runs as typed" $'\xc3\xa9\nvorn> '

# Without a home folder, no history file is written anywhere.
mkdir -p "$work/homeless"
tmux -S "$socket" new-session -d -s six -x 120 -y 40 -c "$work/homeless" \
    "HOME= $vorn -i; echo \$? > '$work/six.status'; sleep 30"
wait_for six 'vorn> '
type six 'print 1;'
type six 'exit 0;'
[ "$(status_of six)" = 0 ] && [ -z "$(ls -A "$work/homeless")" ] && [ ! -e /.vorn_history ] && pass \
    || fail "a history file without HOME: $(ls -A "$work/homeless")"

# Piped in, a statement that did nothing writes nothing more.
[ "$(printf 'prnt 4;\nprint 5abc;\n' | "$vorn" -i)" = 5 ] && pass || fail "piped, a silent statement is explained"

# Piped in, each line's output is written before the next line is read.
mkfifo "$work/in"
"$vorn" -i < "$work/in" > "$work/piped.out" &
exec 3> "$work/in"
echo 'print exit;' >&3
for _ in $(seq 100); do grep -q 'Error' "$work/piped.out" && break; sleep 0.1; done
[ "$(cat "$work/piped.out")" = "Error: Expected a value after print statement" ] && pass \
    || fail "piped, the error line waits for more input: $(cat "$work/piped.out")"
echo 'print 2;' >&3
exec 3>&-
wait
[ "$(tail -n 1 "$work/piped.out")" = 2 ] && pass || fail "piped, the next line did not run: $(cat "$work/piped.out")"

tmux -S "$socket" kill-server 2> /dev/null
finish
