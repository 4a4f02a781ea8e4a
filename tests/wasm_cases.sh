#!/usr/bin/env bash
# Every program case and example through vorn's WebAssembly build under node's WASI: the same
# output and status as the native build. Cases about the host's file system are skipped, each
# with its reason.
#
#   wasm_cases.sh VORN_WASM
export VORN_WASM=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
root=$(cd "$(dirname "$0")/.." && pwd)
source "$(dirname "$0")/checks.sh"
declare -A skipped=(
    [tests/cases/cli/directory]="reading a directory fails with another error under WASI than on Linux"
    [tests/cases/cli/unreadable_name_escaped]="node hands a program arguments as text: a byte that is no UTF-8 in a name arrives as U+FFFD"
)
while read -r output; do
    case_path=${output%.out}
    name=${case_path#"$root"/}
    if [ -n "${skipped[$name]:-}" ]; then
        echo "skip $name: ${skipped[$name]}"
        continue
    fi
    if bash "$root/tests/run_case.sh" "$root/tests/wasm_vorn.sh" "$case_path" > "$work/log" 2>&1; then
        pass
    else
        fail "$name: $(head -c 400 "$work/log")"
    fi
done < <(find "$root/tests/cases" "$root/examples" -name '*.out' | sort)
finish
