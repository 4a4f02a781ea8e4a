#!/usr/bin/env bash
# Neovim (headless) as a real client of vorn-ls: it must receive the server's diagnostics for
# a file and a hover on its first operand.
#
#   nvim_lsp.sh VORN_LS
server=$1
source "$(dirname "$0")/checks.sh"
printf 'print 0x1f;\nprint 5abc;\nexit 2.5;\n' > "$work/demo.vorn"
VORN_LS=$server VORN_FILE=$work/demo.vorn VORN_RESULT=$work/result HOME=$work \
    timeout 60 nvim --headless -u NONE -i NONE -n -c "luafile $(dirname "$0")/nvim_client.lua" > "$work/nvim.log" 2>&1
status=$?
if [ "$status" != 0 ]; then
    fail "nvim ended with status $status: $(cat "$work/result" "$work/nvim.log" 2>/dev/null | head -5)"
fi
grep -q '^diagnostic 1:6 partial-number prints 5' "$work/result" && pass || fail "no partial-number diagnostic: $(cat "$work/result")"
grep -q '^diagnostic 2:5 unsupported-value ' "$work/result" && pass || fail "no unsupported-value diagnostic: $(cat "$work/result")"
grep -q '^hover .*print writes `31`' "$work/result" && pass || fail "no hover: $(cat "$work/result")"
grep -qx 'sync 2' "$work/result" && pass || fail "Neovim does not send incremental changes: $(cat "$work/result")"
# "éé 7xyz" replaced "0x1f": the operand is now the string of the two é, and 7xyz is inert.
grep -q '^changed 0:11 no-effect ' "$work/result" && pass || fail "no diagnostic after the edit: $(cat "$work/result")"
grep -qx 'fixed print 7;|print 8;' "$work/result" && pass || fail "the quick fix was not applied: $(cat "$work/result")"
finish
