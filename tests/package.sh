#!/usr/bin/env bash
# The installed tool and the Debian package: the manual pages render without a warning,
# `cmake --install` lays out bin/, the compressed manuals and the docs, and the package that
# packaging/build-deb makes passes lintian and unpacks to tools that run and to editor files
# that Neovim, Vim with ALE and Emacs with eglot use with only what the docs say.
#
#   package.sh BUILD_DIR
build=$1
root=$(cd "$(dirname "$0")/.." && pwd)
source "$(dirname "$0")/checks.sh"

# Each manual page on each device man renders with: ascii in the C locale, utf8 in a UTF-8 one.
for page in vorn vorn-check vorn-ls; do
    for device in ascii utf8; do
        warnings=$(groff -man -ww -z -T"$device" "$build/$page.1" 2>&1)
        [ -z "$warnings" ] && pass || fail "the manual page of $page renders on $device with warnings: $warnings"
    done
done

cmake --install "$build" --prefix "$work/prefix" > /dev/null
for file in bin/vorn bin/vorn-check bin/vorn-ls share/man/man1/vorn.1.gz share/man/man1/vorn-check.1.gz \
            share/man/man1/vorn-ls.1.gz share/doc/vorn/README.md share/doc/vorn/LICENSE share/doc/vorn/copyright \
            share/doc/vorn/changelog.gz share/doc/vorn/docs/language.md share/doc/vorn/docs/tools.md \
            share/doc/vorn/docs/playground.md share/doc/vorn/README.html share/doc/vorn/docs/language.html \
            share/doc/vorn/docs/tools.html share/doc/vorn/docs/playground.html \
            share/doc/vorn/examples/hello.vorn share/vim/vimfiles/syntax/vorn.vim share/vim/vimfiles/ftdetect/vorn.vim \
            share/vim/vimfiles/compiler/vorn.vim share/nvim/site/lua/vorn.lua share/nvim/site/syntax/vorn.vim \
            share/nvim/site/ftdetect/vorn.vim etc/emacs/site-start.d/50vorn-mode.el \
            share/vim/vimfiles/ale_linters/vorn/vorn_ls.vim share/vim/vimfiles/ale_linters/vorn/vorn_check.vim \
            share/emacs/site-lisp/vorn-mode.el share/bash-completion/completions/vorn \
            share/bash-completion/completions/vorn-check share/zsh/site-functions/_vorn; do
    [ -e "$work/prefix/$file" ] && pass || fail "cmake --install did not put $file"
done
# The benchmark pages stay in the source tree.
for file in share/doc/vorn/docs/performance.md share/doc/vorn/docs/shapes.svg; do
    [ ! -e "$work/prefix/$file" ] && pass || fail "cmake --install put the benchmark page $file"
done
# Every link of the installed README that points into the docs it ships finds its file.
for link in $(grep -o '](docs/[^)]*)' "$work/prefix/share/doc/vorn/README.md" | sed 's/^](//; s/)$//' | grep -v 'performance.md'); do
    [ -e "$work/prefix/share/doc/vorn/${link%%#*}" ] && pass || fail "the installed README links to $link, which is missing"
done
# has_id PAGE ID: the HTML page holds an element with that id (a heading's or an anchor's).
has_id() { grep -qF " id=\"$2\"" "$1"; }
# Every link of the installed HTML pages to a page they ship lands on it, and on its id; none
# is left pointing at a guide's Markdown.
doc=$work/prefix/share/doc/vorn
for html in "$doc/README.html" "$doc"/docs/*.html; do
    for link in $(grep -o 'href="[^":]*"' "$html" | sed 's/^href="//; s/"$//' | grep -v 'performance.html'); do
        page=${link%%#*} anchor=${link#*#}
        [ "$page" != "$link" ] || anchor=""
        target=$html
        [ -z "$page" ] || target=$(dirname "$html")/$page
        case $page in "" | *.html) ;; *) fail "${html#"$doc/"} links to $link, not to a page"; continue ;; esac
        [ -f "$target" ] && { [ -z "$anchor" ] || has_id "$target" "$anchor"; } &&
            pass || fail "${html#"$doc/"} links to $link, which lands nowhere"
    done
done

# editor NAME SCRIPT NEEDS...: runs an editor's test over the unpacked package, its counts added
# to these; skipped, and said so, where a command or a folder it needs is missing.
editor() {
    local name=$1 script=$2 need
    shift 2
    for need in "$@"; do
        if ! command -v "$need" > /dev/null && [ ! -e "$need" ]; then
            echo "skipped: $name ($need is missing; tests/run installs it)"
            return
        fi
    done
    local output counts
    output=$(bash "$root/tests/$script" "$work/unpacked" 2>&1)
    grep '^FAIL' <<< "$output"
    counts=$(sed -nE 's/^([0-9]+) passed, ([0-9]+) failed$/\1 \2/p' <<< "$output" | tail -1)
    if [ -z "$counts" ]; then
        fail "$name: $(tail -3 <<< "$output")"
        return
    fi
    passed=$((passed + ${counts% *})) failed=$((failed + ${counts#* }))
}

# The package is built in this build's own folder, not the tree's build/package, so that runs
# from other build folders at once do not rebuild it under each other; the copy is taken under
# build-deb's lock, whole.
packaging=$(cd "$build" && pwd)/debian-package
deb=$("$root/packaging/build-deb" "$packaging" 2> "$work/build.log" | tail -n 1)
if [ -n "$deb" ] && [ -f "$deb" ] && flock "$packaging/.build-deb.lock" cp "$deb" "$work/"; then
    deb=$work/$(basename "$deb")
    pass
    [ "$(dpkg-deb -f "$deb" Section)" = interpreters ] && pass || fail "section is not interpreters"
    [ -z "$(dpkg-deb -f "$deb" Homepage)" ] && pass || fail "a Homepage field without a configured address"
    dpkg-deb -f "$deb" Depends | grep -q 'libc6' && pass || fail "no library dependencies: $(dpkg-deb -f "$deb" Depends)"
    # (its scratch files, some of which it leaves, in this run's folder)
    TMPDIR=$work lintian --allow-root --fail-on error,warning "$deb" > "$work/lintian.txt" 2>&1 &&
        pass || fail "lintian: $(grep -E '^[EW]:' "$work/lintian.txt" | head -10)"
    dpkg-deb -x "$deb" "$work/unpacked"
    output=$("$work/unpacked/usr/bin/vorn" "$work/unpacked/usr/share/doc/vorn/examples/hello.vorn")
    [ "$output" = "hello, world" ] && pass || fail "the unpacked vorn printed: $output"
    printf 'print 5abc;' > "$work/partial.vorn"
    output=$("$work/unpacked/usr/bin/vorn-check" --format=gcc "$work/partial.vorn")
    [ "$output" = "$work/partial.vorn:1:7: warning: prints 5: only \`5\` of \`5abc\` is read as a number [partial-number]" ] &&
        pass || fail "the unpacked vorn-check printed: $output"
    [ -x "$work/unpacked/usr/bin/vorn-ls" ] && pass || fail "the package holds no vorn-ls"
    # The links of its SARIF rules (as of the server's diagnostics) land on the HTML docs it
    # installs, each at its code's anchor.
    "$work/unpacked/usr/bin/vorn-check" --format=sarif "$work/partial.vorn" > "$work/partial.sarif"
    links=$(grep -o '"\(helpUri\|informationUri\)": "[^"]*"' "$work/partial.sarif" | sed 's/^[^:]*: "//; s/"$//')
    lost=""
    for link in $links; do
        page=${link%%#*} anchor=${link#*#}
        [ "$page" != "$link" ] || anchor=""
        case $page in file:///usr/share/doc/vorn/*.html) ;; *) lost+=" $link"; continue ;; esac
        [ -f "$work/unpacked${page#file://}" ] || { lost+=" $link"; continue; }
        [ -z "$anchor" ] || has_id "$work/unpacked${page#file://}" "$anchor" || lost+=" $link"
    done
    [ "$(wc -w <<< "$links")" -gt 10 ] && [ -z "$lost" ] && pass || fail "links of the package's SARIF that land nowhere:${lost:- none found}"
    # Each editor as a user meets it with the package installed and only what the docs say.
    editor Neovim nvim_installed.sh nvim
    editor "Vim with ALE" vim_ale.sh tmux /usr/share/vim/vimfiles/pack/dist-bundle/opt/ale
    editor "Emacs with eglot" emacs_eglot.sh emacs /usr/share/emacs/site-lisp/elpa/eglot-1.9
else
    fail "packaging/build-deb made no package: $(tail -5 "$work/build.log")"
fi

finish
