#!/usr/bin/env bash
# Runs one program case and compares what vorn did with what the case expects.
#
#   run_case.sh VORN CASE     (CASE is the path without its extension)
#
# CASE.vorn     the program; vorn runs it from the case's folder, by its file name
# CASE.args     optional: the arguments instead, one a line; {prog} stands for CASE.vorn
# CASE.stdin    optional: standard input (otherwise /dev/null)
# CASE.out      the expected standard output, byte for byte
# CASE.status   the expected exit status
# CASE.err      optional: the expected standard error (otherwise it must stay empty)
#
# VORN_RUNNER, when set, is a command that vorn runs under (valgrind, say). VORN_THROUGH_PIPE,
# when set, hands a case of neither .args nor .stdin its program through a pipe, as "vorn -".
set -u
vorn=$1
case_path=$2
dir=$(dirname "$case_path")
name=$(basename "$case_path")
cd "$dir" || exit 1

args=("$name.vorn")
if [ -f "$name.args" ]; then
    args=()
    while IFS= read -r line || [ -n "$line" ]; do
        args+=("${line//\{prog\}/$name.vorn}")
    done < "$name.args"
fi
stdin=/dev/null
[ -f "$name.stdin" ] && stdin=$name.stdin

actual=$(mktemp) errors=$(mktemp)
trap 'rm -f "$actual" "$errors"' EXIT
read -r -a runner <<< "${VORN_RUNNER:-}"
if [ -n "${VORN_THROUGH_PIPE:-}" ]; then
    cat "$name.vorn" | "${runner[@]}" "$vorn" - > "$actual" 2> "$errors"
else
    "${runner[@]}" "$vorn" "${args[@]}" < "$stdin" > "$actual" 2> "$errors"
fi
status=$?

failed=0
if ! cmp -s "$actual" "$name.out"; then
    echo "standard output differs (expected, then actual):"
    od -c "$name.out" | head -20
    echo "---"
    od -c "$actual" | head -20
    failed=1
fi
expected_status=$(cat "$name.status")
if [ "$status" != "$expected_status" ]; then
    echo "exit status $status, expected $expected_status"
    failed=1
fi
expected_errors=/dev/null
[ -f "$name.err" ] && expected_errors=$name.err
if ! cmp -s "$errors" "$expected_errors"; then
    echo "standard error differs:"
    cat "$errors"
    failed=1
fi
exit $failed
