#!/usr/bin/env bash
# vorn-check as it changes files and meets a terminal: --fix rewrites a file in place (its mode
# kept) and reports what is left; --diff prints a diff that patch -p0 applies to the same
# result and changes nothing; colours show on a terminal unless NO_COLOR is set.
#
#   check_fix.sh VORN_CHECK
checker=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
source "$(dirname "$0")/checks.sh"
cd "$work" || exit 1

printf '\xef\xbb\xbfprint 5abc;\r\nprint\t6;\r\nprint 7\r\nprint 8;\r\nexit 2.5;\r\n' > broken.vorn
printf 'print 5abc;\nprint 6;\nprint 7;\nprint 8;\nexit 2.5;\n' > want.vorn
chmod 640 broken.vorn
cp broken.vorn diffed.vorn

"$checker" --diff diffed.vorn > fix.diff
status=$?
[ "$status" = 1 ] && cmp -s diffed.vorn broken.vorn && pass || fail "--diff changed the file or gave status $status"
patch -p0 --quiet < fix.diff && cmp -s diffed.vorn want.vorn && pass \
    || fail "the diff does not apply to the fixed text: $(diff diffed.vorn want.vorn | head -5)"

"$checker" --fix --format=gcc broken.vorn > left.out
status=$?
cmp -s broken.vorn want.vorn && pass || fail "--fix wrote: $(od -c broken.vorn | head -5)"
[ "$(stat -c %a broken.vorn)" = 640 ] && pass || fail "--fix changed the mode to $(stat -c %a broken.vorn)"
printf '%s\n' "broken.vorn:1:7: warning: prints 5: only \`5\` of \`5abc\` is read as a number [partial-number]" \
    "broken.vorn:5:6: error: exit needs an integer, and \`2.5\` is a decimal: the run writes \"Error: Unsupported value type\" [unsupported-value]" \
    > left.want
[ "$status" = 1 ] && cmp -s left.out left.want && pass || fail "--fix reported, with status $status: $(cat left.out)"
[ "$(ls)" = "$(printf 'broken.vorn\ndiffed.vorn\nfix.diff\nleft.out\nleft.want\nwant.vorn')" ] && pass \
    || fail "--fix left files behind: $(ls)"
"$checker" --fix - < want.vorn 2> stdin.err
[ $? = 2 ] && grep -q 'not standard input' stdin.err && pass || fail "--fix on standard input: $(cat stdin.err)"
rm -f stdin.err

# A clean file: --fix leaves it as it was, with status 0.
printf 'print 1;\n' > clean.vorn
before=$(stat -c %Y.%i clean.vorn)
"$checker" --fix clean.vorn > /dev/null && [ "$(stat -c %Y.%i clean.vorn)" = "$before" ] && pass \
    || fail "--fix touched a clean file"

# Colours on a terminal, and none with NO_COLOR.
script -qec "$checker broken.vorn" /dev/null > tty.out
grep -q $'\033\\[1;31merror' tty.out && pass || fail "no colours on a terminal: $(head -c 200 tty.out | od -c | head -3)"
NO_COLOR=1 script -qec "$checker broken.vorn" /dev/null > tty.out
grep -q $'\033' tty.out && fail "colours with NO_COLOR set" || pass
finish
