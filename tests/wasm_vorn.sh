#!/usr/bin/env bash
# Stands in for the vorn command with its WebAssembly build: run_case.sh runs the program
# cases through it. VORN_WASM names the .wasm file.
exec node --no-warnings "$(dirname "$0")/wasm_run.mjs" "$VORN_WASM" "$@"
