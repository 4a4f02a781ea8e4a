#!/usr/bin/env bash
# Golden cases of vorn-check: each line of tests/check/cases.txt runs the checker and compares
# its standard output with tests/check/NAME.out and its status with the one the line gives;
# where NAME.err exists, its standard error too, with this folder's path written {here}. A case
# whose output goes elsewhere ({stdout:/dev/full}, {stdout:closed}) has only NAME.err. A word
# {escaped:TEXT} is TEXT with its backslash escapes (\e, \xHH) made bytes.
#
#   check_cases.sh VORN_CHECK [--update]
checker=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
source "$(dirname "$0")/checks.sh"
cd "$(dirname "$0")/check" || exit 1
while IFS='|' read -r name want_status arguments; do
    case $name in ''|'#'*) continue ;; esac
    stdin=/dev/null
    stdout=$work/out
    args=()
    for word in $arguments; do
        case $word in
            '{stdin:'*) stdin=${word#\{stdin:}; stdin=${stdin%\}} ;;
            '{stdout:'*) stdout=${word#\{stdout:}; stdout=${stdout%\}} ;;
            '{escaped:'*) word=${word#\{escaped:}; args+=("$(printf '%b' "${word%\}}")") ;;
            *) args+=("$word") ;;
        esac
    done
    : > "$work/out"
    if [ "$stdout" = closed ]; then
        "$checker" "${args[@]}" < "$stdin" >&- 2> "$work/err"
    else
        "$checker" "${args[@]}" < "$stdin" > "$stdout" 2> "$work/err"
    fi
    status=$?
    errors=$(cat "$work/err"; printf x)
    errors=${errors%x}
    printf '%s' "${errors//"$PWD"/"{here}"}" > "$work/err"
    compared=()
    [ "$stdout" = "$work/out" ] && compared+=(out)
    [ "$stdout" = "$work/out" ] && [ ! -e "$name.err" ] || compared+=(err)
    same=yes
    for stream in "${compared[@]}"; do
        if [ "${2:-}" = "--update" ]; then cp "$work/$stream" "$name.$stream"; fi
        cmp -s "$work/$stream" "$name.$stream" || same="$stream differs: $(diff "$name.$stream" "$work/$stream" | head -5)"
    done
    if [ "$status" = "$want_status" ] && [ "$same" = yes ]; then
        pass
    else
        fail "$name: status $status (expected $want_status); $same"
    fi
    # Usage, reading and writing errors are said on standard error, and only they.
    if [ "$status" = 2 ] && [ ! -s "$work/err" ]; then fail "$name: status 2 with nothing on standard error"; fi
    if [ "$status" != 2 ] && [ -s "$work/err" ]; then fail "$name: standard error: $(head -c 200 "$work/err")"; fi
done < cases.txt

# A file's name with a control byte is escaped in JSON, which stays valid: the unit separator
# (0x1F) among them, the last byte below the space.
name=$(printf 'a\037b.vorn')
printf 'print 5abc;\n' > "$work/$name"
(cd "$work" && "$checker" --format=json "$name") > "$work/out"
if python3 -c 'import json, sys; sys.exit(json.load(open(sys.argv[1]))[0]["file"] != sys.argv[2])' "$work/out" "$name" 2> /dev/null; then
    pass
else
    fail "a file named a<0x1F>b.vorn in JSON: $(od -c "$work/out" | head -4)"
fi

# GitHub's annotations escape what their commands would read as their own: a % and line ends
# in a message, and a , or : in the file's name too (made here: no such name is kept in the tree).
printf 'print 5%%x;\n' > "$work/comma,colon:name.vorn"
(cd "$work" && "$checker" --format=github 'comma,colon:name.vorn') > "$work/out"
[ "$(cat "$work/out")" = '::warning file=comma%2Ccolon%3Aname.vorn,line=1,col=7,endLine=1,endColumn=10,title=vorn-check (partial-number)::prints 5: only `5` of `5%25x` is read as a number' ] \
    && pass || fail "github escapes: $(head -c 300 "$work/out")"

# What CI services read: Checkstyle's XML parses, a file name's markup characters and bytes
# that are no UTF-8 among it; GitLab's report is JSON whose fingerprints tell every finding apart.
printf 'print 5abc;\nprint "\xff";\n' > "$work/<a&b>.vorn"
(cd "$work" && "$checker" --format=checkstyle '<a&b>.vorn') > "$work/out"
python3 -c 'import sys, xml.dom.minidom as m; d = m.parse(sys.argv[1]); sys.exit(d.getElementsByTagName("file")[0].getAttribute("name") != "<a&b>.vorn")' "$work/out" 2> /dev/null \
    && pass || fail "checkstyle of <a&b>.vorn: $(head -c 300 "$work/out")"
# JUnit's XML: a testsuite a file, its count told before its testcases, a failing testcase a
# finding and one passing testcase for a file without any; a file's markup characters escaped.
printf 'print 1;\n' > "$work/clean.vorn"
(cd "$work" && "$checker" --format=junit '<a&b>.vorn' clean.vorn) > "$work/out"
python3 - "$work/out" <<'PY' && pass || fail "junit of <a&b>.vorn and clean.vorn: $(head -c 400 "$work/out")"
import sys, xml.dom.minidom as m
suites = m.parse(sys.argv[1]).getElementsByTagName("testsuite")
found = [(s.getAttribute("name"), s.getAttribute("tests"), s.getAttribute("failures"),
          [c.getAttribute("name") for c in s.getElementsByTagName("testcase")],
          len(s.getElementsByTagName("failure"))) for s in suites]
sys.exit(found != [("<a&b>.vorn", "1", "1", ["vorn-check.partial-number"], 1),
                   ("clean.vorn", "1", "0", ["vorn-check"], 0)])
PY
"$checker" --format=gitlab --hints traps.vorn hints.vorn > "$work/out"
python3 -c 'import json, sys; d = json.load(open(sys.argv[1])); sys.exit(len(d) < 10 or len({x["fingerprint"] for x in d}) != len(d))' "$work/out" \
    && pass || fail "gitlab fingerprints: $(head -c 300 "$work/out")"

# --watch: a report at the start and after each change of the file checked, written in place
# or saved by a rename as editors save, and none for a change of another file beside it;
# Ctrl-C ends it with status 0. Each step waits for its report (up to 10 s), never for a time.
mkdir -p "$work/watched"
printf 'print 5abc;\n' > "$work/watched/w.vorn"
"$checker" --watch "$work/watched/w.vorn" > "$work/watch.out" 2> "$work/watch.err" &
watcher=$!
rounds() { grep -c ' in 1 file' "$work/watch.out"; }
await_round() {  # N TEXT: the Nth report is there and holds TEXT
    for _ in $(seq 100); do
        [ "$(rounds)" -ge "$1" ] && grep -q "$2" "$work/watch.out" && return 0
        sleep 0.1
    done
    return 1
}
watched=yes
await_round 1 5abc || watched="no first report"
printf 'x\n' > "$work/watched/notes.txt"
sleep 0.5
printf 'print 6abc;\n' > "$work/watched/w.vorn"
[ "$watched" = yes ] && { await_round 2 6abc || watched="no report after a write"; }
printf 'print 7abc;\n' > "$work/watched/.w.vorn.swp" && mv "$work/watched/.w.vorn.swp" "$work/watched/w.vorn"
[ "$watched" = yes ] && { await_round 3 7abc || watched="no report after a save by a rename"; }
sleep 0.3
[ "$watched" = yes ] && [ "$(rounds)" != 3 ] && watched="$(rounds) reports for 3 changes of w.vorn and one of notes.txt"
kill -INT "$watcher"
wait "$watcher"
status=$?
# Into a file, the screen is never cleared: no escape reaches the report.
grep -q $'\e' "$work/watch.out" && watched="an escape in a report to a file"
[ "$watched" = yes ] && [ "$status" = 0 ] && [ ! -s "$work/watch.err" ] && pass \
    || fail "--watch: $watched; status $status; $(head -c 300 "$work/watch.out") $(head -c 200 "$work/watch.err")"

# --quiet with --fix: the findings left, without the line of each fixed file or the closing one.
cp traps.vorn "$work/quiet-fix.vorn"
(cd "$work" && "$checker" --fix quiet-fix.vorn) > "$work/loud"
cp traps.vorn "$work/quiet-fix.vorn"
(cd "$work" && "$checker" -q --fix quiet-fix.vorn) > "$work/out"
status=$?
if [ "$status" = 1 ] && [ -s "$work/out" ] && [ "$(cat "$work/out")" = "$(grep -v '^quiet-fix.vorn: [0-9]* fixed, \|^[0-9].* in 1 file$' "$work/loud")" ]; then
    pass
else
    fail "-q --fix: status $status; $(head -c 300 "$work/out")"
fi
# -o writes the report to a file, as it would reach standard output, and nothing to standard
# output; a file to check is never made the report (it would be emptied before it is read), and
# a file that cannot be written fails the check.
"$checker" --format=gcc traps.vorn > "$work/wanted"
"$checker" -o "$work/report" --format=gcc traps.vorn > "$work/out" 2> "$work/err"
status=$?
[ "$status" = 1 ] && [ ! -s "$work/out" ] && [ ! -s "$work/err" ] && cmp -s "$work/report" "$work/wanted" && pass \
    || fail "-o FILE: status $status; $(head -c 300 "$work/report")"
cp traps.vorn "$work/checked.vorn"
"$checker" --output-file="$work/checked.vorn" "$work/checked.vorn" > "$work/out" 2> "$work/err"
status=$?
[ "$status" = 2 ] && cmp -s traps.vorn "$work/checked.vorn" && grep -q 'is a file to check' "$work/err" && pass \
    || fail "-o onto the file checked: status $status; $(head -c 300 "$work/err")"
"$checker" -o "$work/no-such-folder/report" traps.vorn > "$work/out" 2> "$work/err"
status=$?
[ "$status" = 2 ] && grep -q "cannot write .*no-such-folder/report: No such file or directory" "$work/err" && pass \
    || fail "-o into a missing folder: status $status; $(head -c 300 "$work/err")"

# - is standard input, even where a folder of that name is in the working folder.
mkdir -p "$work/dash/-"
(cd "$work/dash" && printf 'print 5abc;\n' | "$checker" --format=gcc -) > "$work/out"
status=$?
[ "$status" = 1 ] && [ "$(cat "$work/out")" = "<stdin>:1:7: warning: prints 5: only \`5\` of \`5abc\` is read as a number [partial-number]" ] && pass \
    || fail "- beside a folder named -: status $status; $(head -c 300 "$work/out")"

# A folder walk as a user whom permissions stop: a folder that cannot be searched and a link
# into it are each said once, and the rest is checked. Root reads them all, so the walk is
# taken as nobody.
if [ "$(id -u)" = 0 ] && command -v setpriv > /dev/null; then
    chmod 711 "$work"
    mkdir -p "$work/walk/locked"
    cp folder/a.vorn "$work/walk/a.vorn"
    cp folder/a.vorn "$work/walk/locked/b.vorn"
    ln -s locked/b.vorn "$work/walk/link.vorn"
    ln -s locked "$work/walk/into-locked"
    chmod -R a+rX "$work/walk" && chmod 700 "$work/walk/locked"
    as_nobody() { (cd "$work" && setpriv --reuid=nobody --regid=nogroup --clear-groups "$checker" "$@"); }
    as_nobody --format=gcc walk > "$work/out" 2> "$work/err"
    status=$?
    [ "$status" = 2 ] && [ "$(cat "$work/out")" = "$(sed 's|^folder/|walk/|' folder.out | head -1)" ] &&
        [ "$(cat "$work/err")" = "vorn-check: cannot read walk/link.vorn: Permission denied
vorn-check: cannot read walk/locked: Permission denied" ] && pass \
        || fail "walk as nobody: status $status; out: $(head -c 300 "$work/out"); err: $(head -c 300 "$work/err")"
    # A folder given that cannot be listed is said, and fails the check.
    as_nobody /proc/1/map_files > "$work/out" 2> "$work/err"
    status=$?
    [ "$status" = 2 ] && [ "$(cat "$work/err")" = "vorn-check: cannot read /proc/1/map_files: Permission denied" ] && pass \
        || fail "/proc/1/map_files as nobody: status $status; $(head -c 300 "$work/err")"
    # /proc/1/fd: a folder that nobody may not open, of links that root may not follow here (and
    # that are no .vorn files).
    for user in nobody root; do
        if [ $user = nobody ]; then as_nobody /proc/1/fd > "$work/out" 2> "$work/err"; else "$checker" /proc/1/fd > "$work/out" 2> "$work/err"; fi
        status=$?
        if [ "$status" = 0 ] || { [ "$status" = 2 ] && ! grep -qv '^vorn-check: \(cannot read \|no .vorn files found in /proc/1/fd$\)' "$work/err"; }; then pass
        else fail "/proc/1/fd as $user: status $status; $(head -c 300 "$work/err")"; fi
    done
else
    echo "not root, or no setpriv: the walk as another user is skipped"
fi
finish
