#!/usr/bin/env bash
# Emacs (Debian's emacs-nox, with elpa-eglot), in batch mode, as a user meets it once the
# package is installed, with an empty init file: the package's start-up file (which Debian's
# Emacs loads from /etc/emacs/site-start.d) opens a CRLF file in vorn-mode, and eglot starts the
# package's vorn-ls for it, which Emacs shows with LF line ends: the server's diagnostics and
# its warning of the hidden line ends, a hover, and a clean shutdown.
#
#   emacs_eglot.sh ROOT    (the package's files under ROOT: ROOT/usr/bin/vorn-ls, ROOT/etc/...)
root=$(cd "$1" && pwd) || { echo "FAIL no package unpacked in $1"; echo "0 passed, 1 failed"; exit 1; }
here=$(cd "$(dirname "$0")" && pwd)
source "$here/checks.sh"
printf 'print 0x1f;\r\nprint 5abc;\r\nexit 2.5;\r\n' > "$work/demo.vorn"
# The machine's own site start-up and site-lisp folders are left out (they hold vorn's files
# where its package is installed): the client loads the package's in their place.
VORN_START_UP=$root/etc/emacs/site-start.d/50vorn-mode.el VORN_SITE_LISP=$root/usr/share/emacs/site-lisp \
    VORN_FILE=$work/demo.vorn VORN_RESULT=$work/result HOME=$work PATH=$root/usr/bin:$(system_commands) \
    timeout 150 emacs --batch --no-site-file --no-site-lisp -l "$here/emacs_client.el" > "$work/emacs.log" 2>&1
status=$?
result() { cat "$work/result" 2> /dev/null; }
# Emacs that did not finish is one failure, told by its error and what it saw until then; what
# it saw is checked once it finished (a step that failed says so on its own line).
if [ "$status" != 0 ]; then
    [ "$status" = 124 ] && error="it did not finish in 150 s" ||
        error=$(grep -m 1 'Lisp error' "$work/emacs.log" || tail -3 "$work/emacs.log")
    fail "emacs ended with status $status: $error; what it saw: $(result | tr '\n' '|')"
    finish
    exit
fi
pass
grep -qx 'mode vorn-mode undecided-dos' "$work/result" && pass || fail "not opened in vorn-mode, DOS line ends: $(result)"
grep -q '^diagnostic 2:6 vorn \[partial-number\]: prints 5' "$work/result" && pass || fail "no partial-number: $(result)"
grep -q '^diagnostic 3:5 vorn \[unsupported-value\]' "$work/result" && pass || fail "no unsupported-value: $(result)"
grep -q "^diagnostic 1:0 vorn \[hidden-bytes\]: the file on disk has CRLF line ends.*vorn-check --fix $work/demo.vorn" \
    "$work/result" && pass || fail "no warning of the hidden line ends: $(result)"
grep -q '^hover .*print writes `31`' "$work/result" && pass || fail "no hover: $(result)"
grep -qx 'shut down nil' "$work/result" && pass || fail "the server did not shut down: $(result)"
for face in '#! font-lock-comment-face' 'print font-lock-keyword-face' '5abc font-lock-constant-face' \
            'fun font-lock-builtin-face' '"a font-lock-string-face'; do
    grep -qx "face $face" "$work/result" && pass || fail "not coloured: $face: $(grep '^face' "$work/result")"
done
finish
