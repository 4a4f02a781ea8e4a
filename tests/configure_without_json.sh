#!/usr/bin/env bash
# A build that promises the tools fails at configure time without nlohmann-json, naming the
# package to install; with -DVORN_TOOLS=OFF it configures without them.
#
#   configure_without_json.sh SOURCE_DIR
source "$(dirname "$0")/checks.sh"
cmake -S "$1" -B "$work/with-tools" -G Ninja -DVORN_TESTS=OFF -DCMAKE_DISABLE_FIND_PACKAGE_nlohmann_json=ON > "$work/out" 2>&1
status=$?
[ "$status" != 0 ] && grep -q 'nlohmann-json3-dev' "$work/out" && pass || fail "configured without nlohmann-json: status $status"
cmake -S "$1" -B "$work/without-tools" -G Ninja -DVORN_TESTS=OFF -DVORN_TOOLS=OFF -DCMAKE_DISABLE_FIND_PACKAGE_nlohmann_json=ON \
    > "$work/out" 2>&1 && pass || fail "-DVORN_TOOLS=OFF did not configure: $(tail -5 "$work/out")"
finish
