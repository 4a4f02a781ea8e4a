#!/usr/bin/env bash
# vorn cross-built for arm64, where its byte masks take the NEON path, and run under qemu-aarch64:
# every program case and example must give the output and status it gives natively, and the byte
# mask and splitter unit tests must pass there too.
#
#   arm64_cases.sh BUILD_DIR      (JOBS, when set, caps the build's parallel jobs)
#
# Every program is linked statically: qemu-user then needs no arm64 C library at run time, and a
# dynamically linked program can hang in pthread_create when the cross C library and a multiarch
# one differ. GoogleTest is built for arm64 from Debian's googletest sources (architecture all),
# so that dpkg needs no second architecture. The tools (vorn-check, vorn-ls) are left out for
# the same reason: they need arm64's libedit, a multiarch package, with which
# packaging/release-artifacts builds them.
root=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$1"
build=$(cd "$1" && pwd)
source "$root/tests/checks.sh"
jobs=${JOBS:-$(nproc)}

if ! "$root/tests/ensure-packages" g++-aarch64-linux-gnu qemu-user googletest cmake ninja-build; then
    fail "the cross toolchain, qemu-user or the googletest sources could not be installed"
    finish
    exit
fi
qemu=$(command -v qemu-aarch64 || command -v qemu-aarch64-static)
toolchain=$root/cmake/aarch64-linux-gnu.cmake

# step NAME COMMAND...: runs a build step with its output kept; a step that fails ends the run.
step() {
    local name=$1
    shift
    "$@" > "$work/step.log" 2>&1 && return
    fail "$name: $(tail -n 30 "$work/step.log")"
    finish
    exit
}

gtest=$build/googletest
step "googletest for arm64" cmake -S /usr/src/googletest -B "$gtest/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DBUILD_GMOCK=OFF -DCMAKE_INSTALL_PREFIX="$gtest/install"
step "googletest build" cmake --build "$gtest/build" -j "$jobs" --target install
step "configure" cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DVORN_STATIC=ON -DVORN_TOOLS=OFF -DVORN_LINE_EDITING=OFF -DCMAKE_EXE_LINKER_FLAGS=-static \
    -DGTest_DIR="$gtest/install/lib/cmake/GTest"
step "build" cmake --build "$build" -j "$jobs" --target vorn unit_tests

# The programs are arm64 ones that ask for no program interpreter (a dynamic loader).
for program in "$build/vorn" "$build/tests/unit_tests"; do
    header=$(readelf -h -l "$program" 2>&1)
    if grep -q 'Machine:.*AArch64' <<< "$header" && ! grep -q 'Requesting program interpreter' <<< "$header"; then
        pass
    else
        fail "${program#"$build"/} is not a static arm64 program: $(grep -E 'Machine|interpreter' <<< "$header")"
    fi
done

# Each case as ctest runs it natively: by its file, and through a pipe where it reads no input.
while read -r output; do
    case_path=${output%.out}
    name=${case_path#"$root"/}
    if VORN_RUNNER=$qemu bash "$root/tests/run_case.sh" "$build/vorn" "$case_path" > "$work/log" 2>&1; then
        pass
    else
        fail "$name: $(head -c 400 "$work/log")"
    fi
    [ -f "$case_path.args" ] || [ -f "$case_path.stdin" ] && continue
    if VORN_THROUGH_PIPE=1 VORN_RUNNER=$qemu bash "$root/tests/run_case.sh" "$build/vorn" "$case_path" > "$work/log" 2>&1; then
        pass
    else
        fail "$name through a pipe: $(head -c 400 "$work/log")"
    fi
done < <(find "$root/tests/cases" "$root/examples" -name '*.out' | sort)

# The unit tests of the masks and the splitter, each one a count; a run that ends without its
# summary (a crash under qemu, say) counts as one more failure.
"$qemu" "$build/tests/unit_tests" --gtest_filter='ByteMasks.*:Splitter.*' > "$work/unit.log" 2>&1
status=$?
good=$(grep -c '^\[       OK \] ' "$work/unit.log")
bad=$(grep -cE '^\[  FAILED  \] .* \([0-9]+ ms\)$' "$work/unit.log")
passed=$((passed + good))
failed=$((failed + bad))
grep -E '^\[  FAILED  \] .* \([0-9]+ ms\)$' "$work/unit.log" | sed 's/^/FAIL unit: /'
if [ "$good" -eq 0 ] || { [ "$status" -ne 0 ] && [ "$bad" -eq 0 ]; }; then
    fail "unit_tests under qemu ended with status $status: $(tail -n 20 "$work/unit.log")"
fi
finish
