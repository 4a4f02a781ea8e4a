#!/usr/bin/env bash
# Every option of the build configures, builds and passes its tests with the others at their
# defaults: one build folder, made anew, then configured again for each case, so that only what
# an option changes is built again. The tests of what an option leaves out are left out by the
# build itself; each case also checks that the option did what it says. The memory checks under
# valgrind run the same program cases as the release build's and are left to it, and so are the
# package's tests, which build the package with its own flags whatever the options.
#
#   build_options.sh SOURCE_DIR BUILD_DIR
source_dir=$(cd "$1" && pwd)
build=$2
source "$(dirname "$0")/checks.sh"
jobs=$(nproc)
# Made anew: a folder configured before keeps files that an option turned off no longer writes.
rm -rf "$build"

# configure OPTION=VALUE: configures the build folder with that option, the rest at defaults.
configure() {
    local defaults=(-DVORN_TESTS=ON -DVORN_TOOLS=ON -DVORN_LINE_EDITING=ON -DVORN_STATIC=ON)
    cmake -S "$source_dir" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=g++ \
        "${defaults[@]}" "-D$1" > "$work/configure.log" 2>&1
}
# dynamic FILE: whether FILE asks for a program interpreter, as a dynamically linked one does.
dynamic() { readelf -l "$1" 2> /dev/null | grep -q 'Requesting program interpreter'; }
linked_to_libedit() { readelf -d "$1" 2> /dev/null | grep -q 'NEEDED.*libedit'; }

# check_option OPTION=VALUE: what the option must have done to the build, beyond its tests.
check_option() {
    case $1 in
        VORN_TESTS=OFF)
            [ ! -e "$build/tests/unit_tests" ] && pass || fail "$1: the unit tests were built"
            [ "$(ctest --test-dir "$build" -N | tail -n 1)" = "Total Tests: 0" ] &&
                pass || fail "$1: ctest lists tests: $(ctest --test-dir "$build" -N | tail -n 1)" ;;
        VORN_TOOLS=OFF)
            [ ! -e "$build/vorn-check" ] && [ ! -e "$build/vorn-ls" ] && pass || fail "$1: a tool was built"
            rm -rf "$work/prefix"
            cmake --install "$build" --prefix "$work/prefix" > "$work/install.log" 2>&1 &&
                [ -x "$work/prefix/bin/vorn" ] && [ -e "$work/prefix/share/man/man1/vorn.1.gz" ] &&
                [ ! -e "$work/prefix/bin/vorn-check" ] && [ ! -e "$work/prefix/share/man/man1/vorn-check.1.gz" ] &&
                pass || fail "$1: cmake --install: $(ls -R "$work/prefix/bin" "$work/prefix/share/man" 2>&1 | tr '\n' ' ') $(tail -3 "$work/install.log")" ;;
        VORN_LINE_EDITING=OFF)
            ! linked_to_libedit "$build/tests/vorn_dynamic" && pass || fail "$1: vorn is linked to libedit"
            [ "$("$build/vorn" -i <<< 'print 5;')" = 5 ] && pass || fail "$1: vorn -i does not run a line" ;;
        VORN_STATIC=OFF)
            dynamic "$build/vorn" && dynamic "$build/vorn-check" && dynamic "$build/vorn-ls" &&
                pass || fail "$1: an executable is linked statically" ;;
    esac
}

for option in VORN_TESTS=OFF VORN_TOOLS=OFF VORN_LINE_EDITING=OFF VORN_STATIC=OFF; do
    echo "== $option"
    if ! configure "$option"; then
        fail "$option: configure: $(grep -A3 'Error' "$work/configure.log" | head -8)"
        continue
    fi
    pass
    # What a case checks is linked anew, so that none is left from the case before.
    rm -f "$build/vorn" "$build/vorn-check" "$build/vorn-ls" "$build/tests/unit_tests" "$build/tests/vorn_dynamic"
    if ! cmake --build "$build" -j "$jobs" > "$work/build.log" 2>&1; then
        fail "$option: build: $(grep -B2 -A6 'error' "$work/build.log" | head -20)"
        continue
    fi
    pass
    check_option "$option"
    [ "$option" = VORN_TESTS=OFF ] && continue
    if ctest --test-dir "$build" -j "$jobs" -LE 'memcheck|package' --output-on-failure > "$work/test.log" 2>&1; then
        pass
    else
        fail "$option: tests: $(sed -n '/tests passed/,$p' "$work/test.log")"
    fi
    grep -E '^[0-9]+% tests passed' "$work/test.log"
done
finish
