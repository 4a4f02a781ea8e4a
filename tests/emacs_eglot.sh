#!/usr/bin/env bash
# Emacs (Debian's emacs-nox, with elpa-eglot), in batch mode, as a user meets it once the
# package is installed, with an empty init file: the package's start-up file (which Debian's
# Emacs loads from /etc/emacs/site-start.d) opens a CRLF file in vorn-mode, and eglot starts the
# package's vorn-ls for it, which Emacs shows with LF line ends: the server's diagnostics and
# its warning of the hidden line ends, a hover, and a clean shutdown.
#
#   emacs_eglot.sh ROOT    (the package's files under ROOT: ROOT/usr/bin/vorn-ls, ROOT/etc/...)
root=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
source "$here/checks.sh"
printf 'print 0x1f;\r\nprint 5abc;\r\nexit 2.5;\r\n' > "$work/demo.vorn"
VORN_START_UP=$root/etc/emacs/site-start.d/50vorn-mode.el VORN_SITE_LISP=$root/usr/share/emacs/site-lisp \
    VORN_FILE=$work/demo.vorn VORN_RESULT=$work/result HOME=$work PATH=$root/usr/bin:$PATH \
    timeout 60 emacs --batch -l "$here/emacs_client.el" > "$work/emacs.log" 2>&1
status=$?
[ "$status" = 0 ] && pass || fail "emacs ended with status $status: $(tail -5 "$work/emacs.log")"
result() { cat "$work/result" 2> /dev/null; }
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
