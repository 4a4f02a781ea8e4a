#!/usr/bin/env bash
# Golden cases of vorn-check: each line of tests/check/cases.txt runs the checker and compares
# its standard output with tests/check/NAME.out and its status with the one the line gives.
#
#   check_cases.sh VORN_CHECK [--update]
checker=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
source "$(dirname "$0")/checks.sh"
cd "$(dirname "$0")/check" || exit 1
while IFS='|' read -r name want_status arguments; do
    case $name in ''|'#'*) continue ;; esac
    stdin=/dev/null
    args=()
    for word in $arguments; do
        case $word in
            '{stdin:'*) stdin=${word#\{stdin:}; stdin=${stdin%\}} ;;
            *) args+=("$word") ;;
        esac
    done
    "$checker" "${args[@]}" < "$stdin" > "$work/out" 2> "$work/err"
    status=$?
    if [ "${2:-}" = "--update" ]; then cp "$work/out" "$name.out"; fi
    if [ "$status" = "$want_status" ] && cmp -s "$work/out" "$name.out"; then
        pass
    else
        fail "$name: status $status (expected $want_status); output differs: $(diff "$name.out" "$work/out" | head -5)"
    fi
    # Usage and reading errors are said on standard error, and only they.
    if [ "$status" = 2 ] && [ ! -s "$work/err" ]; then fail "$name: status 2 with nothing on standard error"; fi
    if [ "$status" != 2 ] && [ -s "$work/err" ]; then fail "$name: standard error: $(head -c 200 "$work/err")"; fi
done < cases.txt
finish
