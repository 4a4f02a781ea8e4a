# Shared by the end-to-end check scripts: a scratch folder, counters, and the closing line.
set -u
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0 failed=0

pass() { passed=$((passed + 1)); }
fail() { failed=$((failed + 1)); echo "FAIL $*"; }

# Prints the closing count and exits non-zero when anything failed.
finish() {
    echo "$passed passed, $failed failed"
    [ "$failed" -eq 0 ]
}

# system_commands: prints a folder of links to the system's commands less vorn's own tools, to
# stand in a PATH for /usr/bin and /bin, so that a test finds vorn, vorn-check and vorn-ls only
# where it puts them, whether or not a package of them is installed on the machine.
system_commands() {
    local folder=$work/system-commands dir
    if [ ! -d "$folder" ]; then
        mkdir "$folder"
        for dir in /usr/bin /bin; do
            [ -L "$dir" ] || cp -s -n "$dir"/* "$folder"/ 2> /dev/null
        done
        rm -f "$folder/vorn" "$folder/vorn-check" "$folder/vorn-ls"
    fi
    echo "$folder"
}
