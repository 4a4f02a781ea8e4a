#!/usr/bin/env bash
# vorn-check as it changes files and meets a terminal. --fix writes the file a path names in
# place: through symbolic links, for every hard link, keeping owner, group and mode, refusing
# what is no regular file, read-only or standard input, and leaving a file that another writer
# changes meanwhile as that writer made it; nothing is left beside it, even when a signal
# comes during the write, but for the backup of a fix killed, which the next check tells. --diff prints a diff that patch -p0 applies to the same result.
#
#   check_fix.sh VORN_CHECK
checker=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
source "$(dirname "$0")/checks.sh"
cd "$work" || exit 1

broken=$'\xef\xbb\xbfprint 5;\r\nprint\t6;\r\nprint 7\r\nprint 8;\r\nexit 2;\r\n'
fixed=$'print 5;\nprint 6;\nprint 7;\nprint 8;\nexit 2;\n'
printf '%s' "$broken" > broken.text
printf '%s' "$fixed" > fixed.text

# The files of the folder, with their kinds, links, owners and modes: what a case may change.
listing() { find . -mindepth 1 -printf '%P %y %l %n %U:%G %m\n' | LC_ALL=C sort; }

# case NAME STATUS MESSAGE COMMAND...: runs COMMAND (the checker and its arguments), expecting
# STATUS and, on standard error, a line holding MESSAGE ('' for none).
expect() {
    local name=$1 want=$2 message=$3
    shift 3
    "$@" > out 2> err
    local status=$?
    if [ "$status" != "$want" ]; then
        fail "$name: status $status (expected $want): $(head -c 300 err)"
    elif [ -n "$message" ] && ! grep -qF -- "$message" err; then
        fail "$name: standard error: $(head -c 300 err)"
    elif [ -z "$message" ] && [ -s err ]; then
        fail "$name: standard error: $(head -c 300 err)"
    else
        pass
    fi
    rm -f out err
}

same() { cmp -s "$1" "$2" && pass || fail "$3: $(od -c "$1" | head -3)"; }

# A plain file, its mode kept, and what was done said.
cp broken.text plain.vorn && chmod 640 plain.vorn
"$checker" --fix plain.vorn > report
[ $? = 0 ] && pass || fail "--fix of a plain file: status not 0"
same plain.vorn fixed.text "a plain file"
[ "$(stat -c %a plain.vorn)" = 640 ] && pass || fail "the mode became $(stat -c %a plain.vorn)"
[ "$(cat report)" = "plain.vorn: 4 fixed, 0 left" ] && pass || fail "the report of --fix: $(cat report)"

# A symbolic link: its target is fixed, the link stays a link.
cp broken.text target.vorn && ln -s target.vorn link.vorn
expect "a symbolic link" 0 "" "$checker" --fix link.vorn
[ -L link.vorn ] && [ "$(readlink link.vorn)" = target.vorn ] && pass || fail "the link was replaced"
same target.vorn fixed.text "the target of a link"

# Hard links: every name sees the fixed text, still one file.
cp broken.text first.vorn && ln first.vorn second.vorn
expect "a hard link" 0 "" "$checker" --fix second.vorn
same first.vorn fixed.text "the other name of a hard link"
[ "$(stat -c %i first.vorn)" = "$(stat -c %i second.vorn)" ] && pass || fail "the hard link was broken"

# A long name, as long as the file system allows.
long=$(printf 'x%.0s' $(seq 245)).vorn
cp broken.text "$long"
expect "a name of 250 bytes" 0 "" "$checker" --fix "$long"
same "$long" fixed.text "a long name"
rm -f "$long" target.vorn link.vorn first.vorn second.vorn plain.vorn report

# Refusals: nothing on disk changes, and the checker says why.
mkfifo pipe.vorn
cp broken.text readonly.vorn && chmod 444 readonly.vorn
ln -s /dev/stdin stdin.vorn
ln -s /dev/null null.vorn
mkdir folder.vorn
python3 -c 'import socket; socket.socket(socket.AF_UNIX).bind("socket.vorn")'
before=$(listing)
expect "a FIFO" 2 "vorn-check: cannot fix pipe.vorn: not a regular file" timeout 10 "$checker" --fix pipe.vorn
expect "a socket" 2 "vorn-check: cannot fix socket.vorn: not a regular file" "$checker" --fix socket.vorn
expect "a device" 2 "vorn-check: cannot fix null.vorn: not a regular file" "$checker" --fix null.vorn
expect "a folder, which stands for the .vorn files under it (none, so nothing to fix)" 2 "vorn-check: no .vorn files found in folder.vorn" "$checker" --fix folder.vorn
expect "a read-only file" 2 "vorn-check: cannot fix readonly.vorn: the file is read-only" "$checker" --fix readonly.vorn
expect "a link to standard input" 2 "not standard input" "$checker" --fix stdin.vorn < broken.text
expect "standard input" 2 "not standard input" "$checker" --fix - < broken.text
stdin_before=$(ls -l /dev/stdin)
expect "/dev/stdin" 2 "not standard input" "$checker" --fix /dev/stdin < broken.text
[ "$(ls -l /dev/stdin)" = "$stdin_before" ] && [ -L /dev/stdin ] && pass || fail "/dev/stdin changed"
[ "$(listing)" = "$before" ] && pass || fail "a refusal changed the folder: $(diff <(echo "$before") <(listing))"
same readonly.vorn broken.text "a read-only file"
rm -rf pipe.vorn readonly.vorn stdin.vorn null.vorn folder.vorn socket.vorn

# A set-id file of another owner, fixed by root: owner, group and mode exactly as they were.
if [ "$(id -u)" = 0 ]; then
    cp broken.text setid.vorn && chown nobody:nogroup setid.vorn && chmod 4755 setid.vorn
    expect "a set-id file of another owner" 0 "" "$checker" --fix setid.vorn
    [ "$(stat -c '%U:%G %a' setid.vorn)" = "nobody:nogroup 4755" ] && pass || fail "set-id file: $(stat -c '%U:%G %a' setid.vorn)"
    same setid.vorn fixed.text "a set-id file"
    rm -f setid.vorn
else
    echo "skipped: the set-id case needs root"
fi

# A large file that another writer appends to while it is checked: left as that writer made it.
# (One trap in 27 MB: the check is quick, the write long enough to be caught in the middle.)
python3 -c '
with open("large.vorn", "wb") as f:
    f.write(b"print\t0;\n" + b"print 1;\n" * 3_000_000)'
cp large.vorn large.before
"$checker" --fix --format=gcc large.vorn > /dev/null 2> err &
pid=$!
appended=0
while kill -0 "$pid" 2> /dev/null; do
    printf 'print 2;\n' >> large.vorn
    appended=$((appended + 1))
    sleep 0.01
done
wait "$pid"
status=$?
size=$(stat -c %s large.before)
[ "$status" = 2 ] && grep -q 'cannot fix large.vorn: it changed while it was' err && pass \
    || fail "a file appended to: status $status, $(head -c 200 err)"
cmp -s -n "$size" large.vorn large.before && [ "$(tail -c +$((size + 1)) large.vorn | grep -c 'print 2;')" = "$appended" ] \
    && pass || fail "a file appended to lost text ($appended lines appended)"
rm -f large.vorn err

# fix_until FILE CONDITION...: starts --fix of FILE in the background, its id in $pid, and
# returns at the moment the command CONDITION succeeds (a stage of the write is seen), or once
# the fix has ended; $seen says which (yes or no).
fix_until() {
    "$checker" --fix "$1" > /dev/null 2>&1 &
    pid=$! seen=no
    shift
    for _ in $(seq 4000); do
        "$@" > /dev/null && seen=yes && return
        kill -0 "$pid" 2> /dev/null || return
        sleep 0.005
    done
}

# A signal while a large file is written: the file whole, old or new, and nothing beside it.
for signal in TERM INT; do
    cp large.before large.vorn
    fix_until large.vorn compgen -G '.large.vorn.vorn-check-*'
    [ "$seen" = yes ] || echo "note: SIG$signal came before the backup was seen"
    kill -s "$signal" "$pid" 2> /dev/null
    wait "$pid"
    left=$(compgen -G '.*vorn-check-*')
    [ -z "$left" ] && pass || fail "SIG$signal left $left behind"
    python3 -c '
import sys
text = open("large.vorn", "rb").read()
old = open("large.before", "rb").read()
sys.exit(0 if text in (old, old.replace(b"\t", b" ", 1)) else 1)' \
        && pass || fail "SIG$signal left the file torn"
done
rm -f large.vorn large.before

# A fix killed (SIGKILL cannot wait) leaves its backup, named for the file and ending in .part
# while its own write is cut short; the next check and the next fix each tell it in a line,
# with what it and the file hold, and leave it. A fix that completes leaves none. The text
# loses its byte-order mark, so that a write cut short leaves the file torn.
python3 -c '
with open("bom.before", "wb") as f:
    f.write(b"\xef\xbb\xbfprint 0;\n" + b"print 1;\n" * 3_000_000)'
cp bom.before bom.fixed
expect "a fix that completes" 0 "" "$checker" --fix bom.fixed
[ -z "$(compgen -G '.*vorn-check-*')" ] && pass || fail "a fix that completed left $(compgen -G '.*vorn-check-*')"
backup_begun() { compgen -G '.bom.vorn.vorn-check-??????.part'; }
file_begun() { compgen -G '.bom.vorn.vorn-check-??????' && [ "$(head -c 3 bom.vorn)" != $'\xef\xbb\xbf' ]; }
# the moment | the command that sees it | the backup it leaves
for row in "its backup's write|backup_begun|cut short" "the file's write|file_begun|whole"; do
    IFS='|' read -r moment begun form <<< "$row"
    cp bom.before bom.vorn
    fix_until bom.vorn "$begun"
    kill -s KILL "$pid" 2> /dev/null
    wait "$pid" 2> /dev/null
    left=$(compgen -G '.bom.vorn.vorn-check-*')
    if [ "$seen" != yes ] || [ "$(printf '%s' "$left" | grep -c .)" != 1 ]; then
        fail "SIGKILL at $moment (the backup seen: $seen) left: ${left:-nothing}"
        rm -f .bom.vorn.vorn-check-*
        continue
    fi
    # What the backup and the file hold, as found here.
    if [[ $left == *.part ]]; then
        cmp -s -n "$(stat -c %s "$left")" "$left" bom.before && cmp -s bom.vorn bom.before && pass \
            || fail "SIGKILL at $moment: the backup is no start of the old text, or the file changed"
        holds="cut short; the file holds that text whole"
    else
        cmp -s "$left" bom.before && pass || fail "SIGKILL at $moment: the whole backup is not the old text"
        if cmp -s bom.vorn bom.before; then
            holds="whole; the file holds that text too"
        elif cmp -s bom.vorn bom.fixed; then
            holds="whole; the file holds the fixed text"
        else
            holds="whole; the file holds neither it nor the fixed text: its write was cut short, or it changed since"
        fi
    fi
    [[ $holds == "$form"* ]] || echo "note: SIGKILL at $moment came after it: $left"
    told="vorn-check: bom.vorn: a backup from an interrupted fix is there, $left: it holds the text before the fix, $holds"
    cp "$left" backup.before
    for fix in "" --fix; do
        "$checker" $fix --format=gcc bom.vorn > /dev/null 2> err
        [ "$(grep -c 'interrupted fix' err)" = 1 ] && grep -qxF -- "$told" err && pass \
            || fail "vorn-check $fix after SIGKILL at $moment (expected: $holds): $(head -c 300 err)"
    done
    [ "$(compgen -G '.*vorn-check-*')" = "$left" ] && cmp -s "$left" backup.before && pass \
        || fail "after SIGKILL at $moment the backups became $(compgen -G '.*vorn-check-*')"
    rm -f "$left" backup.before err
done

# A fix at work holds its backup: a check meanwhile tells none. The fix is stopped as soon as
# a backup of the file is there under a name a check looks for: it is made under another, and
# locked before it takes that one.
# backup_held FILE: a backup of FILE is there, under the name of a backup being written or whole.
backup_held() { compgen -G ".$1.vorn-check-??????" > /dev/null || compgen -G ".$1.vorn-check-??????.part" > /dev/null; }
cp bom.before bom.vorn
fix_until bom.vorn backup_held bom.vorn
kill -s STOP "$pid"
"$checker" --format=gcc bom.vorn > /dev/null 2> err
kill -s CONT "$pid"
wait "$pid"
[ "$seen" = yes ] && ! grep -q 'interrupted fix' err && [ -z "$(compgen -G '.*vorn-check-*')" ] && cmp -s bom.vorn bom.fixed \
    && pass || fail "a check beside a fix at work (its backup seen: $seen): $(head -c 300 err)"
rm -f bom.vorn bom.before bom.fixed err

# A backup is told for its file alone, wherever the file's path leads, its names shown as all
# text is, and changes no status.
# the file checked | its backup | what the backup holds | how the file is shown | what is told
mkdir sub
printf 'print 1;\n' > clean.vorn
printf 'print 1;\n' > $'sub/e\e[2J.vorn'
printf 'print 1;\n' > sub/t.vorn && ln -s sub/t.vorn link.vorn
for decoy in .clean.vorn.vorn.vorn-check-Ab12Cd .other.vorn.vorn-check-Ab12Cd .clean.vorn.vorn-check-Ab12C \
    .clean.vorn.vorn-check-Ab12Cd.old .clean.vorn.vorn-check-Ab1-Cd .vorn-check-Ab12Cd .clean.vorn-check-Ab12Cd; do
    printf 'print 1;\n' > "$decoy"
done
while IFS='|' read -r file backup held shown told; do
    file=$(printf '%b' "$file") backup=$(printf '%b' "$backup")
    printf "$held" > "$backup"
    "$checker" "$file" > /dev/null 2> err
    status=$?
    [ "$status" = 0 ] && [ "$(grep -c . err)" = 1 ] \
        && grep -qxF -- "vorn-check: $shown: a backup from an interrupted fix is there, $told" err && pass \
        || fail "the backup $shown: status $status: $(head -c 300 err)"
    rm -f "$backup"
done << 'ROWS'
clean.vorn|.clean.vorn.vorn-check-Ab12Cd|print 1;\n|clean.vorn|.clean.vorn.vorn-check-Ab12Cd: it holds the text before the fix, whole; the file holds that text too
sub/e\e[2J.vorn|sub/.e\e[2J.vorn.vorn-check-Zz09aa.part|pri|sub/e\e[2J.vorn|sub/.e\e[2J.vorn.vorn-check-Zz09aa.part: it holds the text before the fix, cut short; the file holds that text whole
link.vorn|sub/.t.vorn.vorn-check-Qq11Rr|print\t1;\n|link.vorn|sub/.t.vorn.vorn-check-Qq11Rr: it holds the text before the fix, whole; the file holds the fixed text
clean.vorn|.clean.vorn.vorn-check-Ab12Cd.part|print 2;|clean.vorn|.clean.vorn.vorn-check-Ab12Cd.part: it holds the text before the fix, cut short; the file holds other text: it changed since
ROWS
rm -rf sub link.vorn clean.vorn .*vorn-check-* err

# --diff changes nothing, and patch -p0 makes of it what --fix makes: names that hold a line
# feed or a quote too.
for name in diffed.vorn $'line\nfeed.vorn' 'a "quoted" name.vorn'; do
    cp broken.text "$name"
    "$checker" --diff "$name" > fix.diff
    status=$?
    [ "$status" = 1 ] && cmp -s "$name" broken.text && pass || fail "--diff changed $name or gave status $status"
    patch -p0 --quiet < fix.diff && cmp -s "$name" fixed.text && pass \
        || fail "the diff of $name does not apply to the fixed text: $(head -3 fix.diff)"
    rm -f "$name" fix.diff
done

# What is left after --fix is reported, with status 1.
printf 'print 5abc;\r\nprint\t6;\r\nexit 2.5;\r\n' > left.vorn
"$checker" --fix --format=gcc left.vorn > left.out
status=$?
printf '%s\n' "left.vorn:1:7: warning: prints 5: only \`5\` of \`5abc\` is read as a number [partial-number]" \
    "left.vorn:1:12: warning: 3 carriage returns are in words (CRLF line ends?): a carriage return is a byte like a letter, so \`\\rprint\` is no keyword [carriage-return]" \
    > left.want
[ "$status" = 1 ] && cmp -s left.out left.want && pass || fail "--fix reported, with status $status: $(cat left.out)"
rm -f left.vorn left.out left.want

# A clean file: --fix leaves it as it was, with status 0.
printf 'print 1;\n' > clean.vorn
before=$(stat -c %Y.%i clean.vorn)
"$checker" --fix clean.vorn > /dev/null && [ "$(stat -c %Y.%i clean.vorn)" = "$before" ] && pass \
    || fail "--fix touched a clean file"
# A file whose findings have no evident fix: --fix leaves it as it was and reports it as a
# check does, without a line of fixes made.
printf 'print 2.5x;\n' > unfixable.vorn
before=$(stat -c %Y.%i unfixable.vorn)
"$checker" --fix unfixable.vorn > report
[ $? = 1 ] && [ "$(stat -c %Y.%i unfixable.vorn)" = "$before" ] && ! grep -q 'fixed,' report && pass \
    || fail "--fix of a file without an evident fix: $(cat report)"
rm -f unfixable.vorn report

# Colours on a terminal, and none with NO_COLOR; no control byte of the program reaches it.
printf 'print 5abc\033]0;PWNED\007;\n' > loud.vorn
script -qec "$checker loud.vorn" /dev/null > tty.out
grep -q $'\033\\[1;35mwarning' tty.out && pass || fail "no colours on a terminal: $(head -c 200 tty.out | od -c | head -3)"
grep -q $'\033]0' tty.out && fail "the program's escape reached the terminal" || pass
NO_COLOR=1 script -qec "$checker loud.vorn" /dev/null > tty.out
grep -q $'\033' tty.out && fail "colours or escapes with NO_COLOR set" || pass
script -qec "$checker --diff loud.vorn" /dev/null > tty.out
grep -q $'\033' tty.out && fail "a diff on a terminal wrote an escape raw" || pass
# On a terminal, JSON escapes all but ASCII, and a diff keeps a last line without a line
# feed whole: PROGRAM|ARGUMENTS|TEXT SHOWN.
while IFS='|' read -r program arguments shown; do
    printf '%b' "$program" > shown.vorn
    script -qec "$checker $arguments shown.vorn" /dev/null < /dev/null > tty.out
    grep -qF -- "$(printf '%b' "$shown")" tty.out && ! grep -qP '[^\x00-\x7f]' tty.out && pass \
        || fail "$arguments of $program on a terminal: $(head -c 300 tty.out | od -c | head -5)"
done <<'ROWS'
print 5\xc3\xa9;\n|--format=json|\\u00e9
print\t1;|--diff|+print 1;\r
ROWS
rm -f shown.vorn tty.out

# SARIF names files as URI references: an absolute path as a file URI, blanks and + encoded.
for row in "$work/abs.vorn|file://$work/abs.vorn" 'tilde~name.vorn|tilde~name.vorn' \
    'blank name.vorn|blank%20name.vorn' 'plus+name.vorn|plus%2Bname.vorn'; do
    name=${row%%|*} uri=${row#*|}
    printf 'print 5abc;\n' > "$name"
    "$checker" --format=sarif "$name" | grep -qF "\"uri\": \"$uri\"" && pass || fail "the SARIF URI of $name is not $uri"
    rm -f "$name"
done
# A .vorn-check in the program's folder or the nearest above it: its disable= and hints= lines
# add to the command line's; --no-config reads none; a bad one is refused, said once.
mkdir -p project/sub
printf 'print 5abc;\nprint\t1;\nx;\n' > project/sub/p.vorn
printf '# the project\n\ndisable = partial-number, tab-in-word\nhints=yes\n' > project/.vorn-check
codes() { "$checker" --format=gcc "$@" | sed -E 's/.*\[([a-z-]+)\]$/\1/' | tr '\n' ' '; }
[ "$(codes project/sub/p.vorn)" = "no-effect " ] && pass || fail "the configuration above: $(codes project/sub/p.vorn)"
[ "$(cd project/sub && codes - < p.vorn)" = "no-effect " ] && pass || fail "standard input takes the working folder's"
[ "$(codes --no-config project/sub/p.vorn)" = "partial-number tab-in-word " ] && pass || fail "--no-config: $(codes --no-config project/sub/p.vorn)"
[ "$(codes --disable=no-effect project/sub/p.vorn)" = "" ] && pass || fail "the command line adds to it"
printf 'disable=nosuch\n' > project/sub/.vorn-check
"$checker" project/sub/p.vorn project/sub/p.vorn > out 2> err
[ $? = 2 ] && [ "$(cat err)" = "vorn-check: $work/project/sub/.vorn-check:1: unknown code 'nosuch'" ] && [ ! -s out ] && pass \
    || fail "a bad configuration: $(cat err)"
rm -f project/sub/.vorn-check
# Lines of a .vorn-check, each as the check of p.vorn takes it: SETTINGS|STATUS|CODES or the
# problem said.
while IFS='|' read -r settings want shown; do
    printf '%b\n' "$settings" > project/.vorn-check
    "$checker" --format=gcc project/sub/p.vorn > out 2> err
    status=$?
    said=$( (sed -E 's/.*\[([a-z-]+)\]$/\1/' out; sed "s|$work/||" err) | tr '\n' ' ')
    [ "$status" = "$want" ] && [ "$said" = "$shown" ] && pass || fail ".vorn-check $settings: status $status, $said"
done <<'ROWS'
\tdisable=partial-number|1|tab-in-word 
hints=maybe|2|vorn-check: project/.vorn-check:1: hints is yes or no 
ROWS
# One that its reader may not read is refused, not passed over.
if [ "$(id -u)" = 0 ] && command -v setpriv > /dev/null; then
    printf 'disable=partial-number\n' > project/.vorn-check
    chmod 711 "$work" && chmod -R a+rX project && chmod 600 project/.vorn-check
    (cd project && setpriv --reuid=nobody --regid=nogroup --clear-groups "$checker" sub/p.vorn) > out 2> err
    status=$?
    [ "$status" = 2 ] && [ "$(cat err)" = "vorn-check: $work/project/.vorn-check: cannot be read" ] && pass \
        || fail "an unreadable .vorn-check: status $status, $(cat err)"
else
    echo "not root, or no setpriv: the unreadable .vorn-check is skipped"
fi
rm -rf project out err

# The text report offers as fixable the fixes that --fix then makes and tells, and the closing
# line of --fix itself offers none: a changed tab is one fix, a tab that would split a joined
# word none, a run of lines missing their ; one; quotes whose mend would let the run go on
# past an exit, into the 40,000 statements after it, stay in a text fixed in pieces.
offered_and_made() {
    local name=$1
    local offered made closing
    offered=$("$checker" --no-config counted.vorn | tail -n 1 | sed -n 's/.*(\([0-9]*\) fixable with --fix)$/\1/p')
    "$checker" --no-config --fix counted.vorn > out 2> err
    made=$(sed -n 's/^counted\.vorn: \([0-9]*\) fixed, .*/\1/p' out)
    closing=$(tail -n 1 out)
    if [ "${offered:-0}" = "${2}" ] && [ "${made:-0}" = "$2" ] && [[ $closing != *fixable* ]] && [ ! -s err ]; then
        pass
    else
        fail "$name: offered ${offered:-0}, made ${made:-0} (expected $2), closing line '$closing'"
    fi
}
for row in 'print\t5;\nprint\t6;|2' 'print -3\nprint\t0x1f\nprint -3;\n|0' 'print 5\nprint 6\nprint 7;\n|1' 'print\t exit;|0' \
           '\xef\xbb\xbfprint 5;\r\nprint 6\r\nprint 7;\r\n|3'; do
    printf '%b' "${row%|*}" > counted.vorn
    offered_and_made "$(printf '%q' "${row%|*}")" "${row##*|}"
done
{ printf 'print \xe2\x80\x9ca exit 1 b\xe2\x80\x9d;'; for _ in $(seq 40000); do printf 'print 1;'; done; } > counted.vorn
cp counted.vorn unfixed.vorn
offered_and_made "quotes before 40,000 statements" 0
same counted.vorn unfixed.vorn "--fix of quotes before 40,000 statements"
rm -f counted.vorn unfixed.vorn out err
finish
