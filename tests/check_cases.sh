#!/usr/bin/env bash
# Golden cases of vorn-check: each line of tests/check/cases.txt runs the checker and compares
# its standard output with tests/check/NAME.out and its status with the one the line gives;
# where NAME.err exists, its standard error too. A case whose output goes elsewhere
# ({stdout:/dev/full}, {stdout:closed}) has only NAME.err.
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
finish
