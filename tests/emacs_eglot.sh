#!/usr/bin/env bash
# Emacs (Debian's emacs-nox, with elpa-eglot), in batch mode, as a real client of vorn-ls through
# editors/emacs/vorn-mode.el: a CRLF file, which Emacs shows with LF line ends, gets the server's
# diagnostics and its warning of the hidden line ends, a hover, and a clean shutdown.
#
#   emacs_eglot.sh VORN_LS
server=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/checks.sh"
printf 'print 0x1f;\r\nprint 5abc;\r\nexit 2.5;\r\n' > "$work/demo.vorn"
VORN_MODE=$here/../editors/emacs/vorn-mode.el VORN_LS=$server VORN_FILE=$work/demo.vorn VORN_RESULT=$work/result \
    HOME=$work timeout 60 emacs --batch -Q -l "$here/emacs_client.el" > "$work/emacs.log" 2>&1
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
