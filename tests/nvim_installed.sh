#!/usr/bin/env bash
# Neovim (headless) as a user meets it once the package is installed, with only what the docs
# say in init.lua, `require("vorn")`: filetype and colours from share/nvim/site, one vorn-ls for
# two files of a folder, their diagnostics, and the keys for hover and code actions.
#
#   nvim_installed.sh ROOT    (the package's files under ROOT: ROOT/usr/bin, ROOT/usr/share/nvim/...)
root=$(cd "$1" && pwd) || { echo "FAIL no package unpacked in $1"; echo "0 passed, 1 failed"; exit 1; }
here=$(cd "$(dirname "$0")" && pwd)
source "$here/checks.sh"
mkdir -p "$work/config/nvim" "$work/programs"
echo 'require("vorn")' > "$work/config/nvim/init.lua"
printf 'print 5abc;\n' > "$work/programs/one.vorn"
printf 'exit 2.5;\n' > "$work/programs/two.vorn"
# Neovim's data folders are where it finds share/nvim/site: the package's alone, in place of
# /usr/share, so that vorn's files installed on the machine are not read (its own runtime is
# elsewhere); the PATH finds vorn's tools in the package only.
HOME=$work XDG_CONFIG_HOME=$work/config XDG_DATA_DIRS=$root/usr/share PATH=$root/usr/bin:$(system_commands) \
    VORN_FOLDER=$work/programs VORN_RESULT=$work/result \
    timeout 60 nvim --headless -i NONE -n -c "luafile $here/nvim_installed.lua" > "$work/nvim.log" 2>&1
status=$?
result() { cat "$work/result" 2> /dev/null; }
# Neovim that did not finish is one failure, told by its log and what it saw until then; what it
# saw is checked once it finished.
if [ "$status" != 0 ]; then
    [ "$status" = 124 ] && error="it did not finish in 60 s" || error=$(head -5 "$work/nvim.log")
    fail "nvim ended with status $status: $error; what it saw: $(result | tr '\n' '|')"
    finish
    exit
fi
pass
for name in one two; do
    grep -qx "$name.vorn filetype vorn syntax Statement" "$work/result" && pass || fail "$name.vorn: no vorn colours: $(result)"
    grep -qE "^$name.vorn keys (.* )?K( .*)?$" "$work/result" && grep -qE "^$name.vorn keys (.* )?gra( .*)?$" "$work/result" &&
        pass || fail "$name.vorn: K and gra not mapped: $(result)"
done
grep -qx 'diagnostic 1 0:6 partial-number' "$work/result" && pass || fail "no diagnostic in one.vorn: $(result)"
grep -qx 'diagnostic 2 0:5 unsupported-value' "$work/result" && pass || fail "no diagnostic in two.vorn: $(result)"
grep -qx 'clients 1' "$work/result" && pass || fail "not one server for the folder: $(result)"
finish
