#!/usr/bin/env bash
# The installed tool: the manual page renders without a warning, `cmake --install` lays out
# bin/, the manual and the docs, and the Debian package unpacks to a vorn that runs.
#
#   package.sh BUILD_DIR
build=$1
source "$(dirname "$0")/checks.sh"

for page in vorn vorn-check vorn-ls; do
    warnings=$(groff -man -ww -z "$build/$page.1" 2>&1)
    [ -z "$warnings" ] && pass || fail "the manual page of $page renders with warnings: $warnings"
done

cmake --install "$build" --prefix "$work/prefix" > /dev/null
for file in bin/vorn bin/vorn-check bin/vorn-ls share/man/man1/vorn.1 share/man/man1/vorn-check.1 \
            share/man/man1/vorn-ls.1 share/doc/vorn/README.md share/doc/vorn/LICENSE share/doc/vorn/tools.md \
            share/doc/vorn/examples/hello.vorn; do
    [ -e "$work/prefix/$file" ] && pass || fail "cmake --install did not put $file"
done

(cd "$build" && cpack -G DEB -B "$work/package" > /dev/null) || fail "cpack failed"
deb=$(ls "$work"/package/vorn_*_*.deb 2> /dev/null | head -n 1)
if [ -n "$deb" ]; then
    pass
    [ "$(dpkg-deb -f "$deb" Section)" = interpreters ] && pass || fail "section is not interpreters"
    [ -n "$(dpkg-deb -f "$deb" Maintainer)" ] && pass || fail "no maintainer"
    dpkg-deb -x "$deb" "$work/unpacked"
    output=$("$work/unpacked/usr/bin/vorn" "$work/unpacked/usr/share/doc/vorn/examples/hello.vorn")
    [ "$output" = "hello, world" ] && pass || fail "the unpacked vorn printed: $output"
    printf 'print 5abc;' > "$work/partial.vorn"
    output=$("$work/unpacked/usr/bin/vorn-check" "$work/partial.vorn")
    [ "$output" = "$work/partial.vorn:1:7: warning: prints 5: only \`5\` of \`5abc\` is read as a number [partial-number]" ] &&
        pass || fail "the unpacked vorn-check printed: $output"
    [ -x "$work/unpacked/usr/bin/vorn-ls" ] && pass || fail "the package holds no vorn-ls"
else
    fail "no vorn_<version>_<arch>.deb was made"
fi

finish
