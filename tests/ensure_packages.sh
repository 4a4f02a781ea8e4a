#!/usr/bin/env bash
# The set-up script's choice of packages, with dpkg, apt-get, id and sudo stubbed: what it asks
# apt-get to install (nothing when all is there), for which architecture a package counts, and
# how it becomes root. No real package is looked up or installed.
#
#   ensure_packages.sh SCRIPT
script=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
source "$(dirname "$0")/checks.sh"

# The stubs answer from the environment: STUB_STATUS holds "package:status:architecture" words
# for dpkg-query, STUB_UID the user's id; apt-get and dpkg --add-architecture write what they
# were asked to a log. dpkg's foreign architectures are those that STUB_STATUS names besides
# amd64 and all.
stubs=$work/stubs
mkdir -p "$stubs"
for tool in bash env; do ln -s "$(command -v "$tool")" "$stubs/$tool"; done
cat > "$stubs/dpkg" <<'STUB'
#!/usr/bin/env bash
case $1 in
    --print-architecture) echo amd64 ;;
    --print-foreign-architectures)
        for entry in $STUB_STATUS; do
            arch=${entry##*:}
            [ "$arch" = amd64 ] || [ "$arch" = all ] || echo "$arch"
        done ;;
    --add-architecture) echo "${VIA_SUDO:+sudo }dpkg --add-architecture $2" >> "$APT_LOG" ;;
esac
STUB
# dpkg-query -W -f=FORMAT PACKAGE, as dpkg answers: FORMAT once for each architecture that
# PACKAGE is known for, and status 1 when it is known for none.
cat > "$stubs/dpkg-query" <<'STUB'
#!/usr/bin/env bash
format=${2#-f=} found=1
for entry in $STUB_STATUS; do
    IFS=: read -r package status arch <<< "$entry"
    [ "$package" = "$3" ] || continue
    line=${format//'${db:Status-Status}'/$status}
    printf '%b' "${line//'${Architecture}'/$arch}"
    found=0
done
exit $found
STUB
cat > "$stubs/id" <<'STUB'
#!/usr/bin/env bash
echo "$STUB_UID"
STUB
cat > "$stubs/apt-get" <<'STUB'
#!/usr/bin/env bash
[ "$1" = install ] && echo "${VIA_SUDO:+sudo }frontend=$DEBIAN_FRONTEND apt-get $*" >> "$APT_LOG"
exit 0
STUB
cat > "$stubs/sudo" <<'STUB'
#!/usr/bin/env bash
VIA_SUDO=1 exec "$@"
STUB
printf '#!/usr/bin/env bash\n' > "$stubs/node"
chmod +x "$stubs"/*

# Each case: the packages dpkg knows, the user's id, whether sudo is there, the arguments, and
# the install that must follow ("none" when nothing may be installed, "refused" when it must
# fail for want of root).
while IFS='|' read -r name status uid sudo arguments expected; do
    [ -n "$name" ] || continue
    bin=$work/bin-$name
    cp -a "$stubs" "$bin"
    [ "$sudo" = yes ] || rm "$bin/sudo"
    rm -f "$work/apt.log"
    STUB_STATUS=$status STUB_UID=$uid APT_LOG=$work/apt.log PATH=$bin \
        "$bin/bash" "$script" $arguments > "$work/out" 2>&1
    code=$?
    asked=$(sed ':a; N; s/\n/; /; ba' "$work/apt.log" 2> /dev/null)
    case $expected in
        none) [ "$code" = 0 ] && [ -z "$asked" ] && pass || fail "$name: status $code, asked: $asked" ;;
        refused) [ "$code" != 0 ] && [ -z "$asked" ] && grep -q 'root or sudo' "$work/out" &&
                     pass || fail "$name: status $code, asked: $asked, said: $(cat "$work/out")" ;;
        *) [ "$code" = 0 ] && [ "$asked" = "$expected" ] && pass ||
               fail "$name: status $code, asked: '$asked', not '$expected'" ;;
    esac
done <<'CASES'
installed|cmake:installed:amd64|0|no|cmake|none
installed for two architectures|libedit-dev:installed:amd64 libedit-dev:installed:arm64|0|no|libedit-dev|none
installed for all architectures|cmake-data:installed:all|0|no|cmake-data|none
installed for another architecture alone|libedit-dev:installed:arm64|0|no|libedit-dev|frontend=noninteractive apt-get install -y -qq --no-install-recommends libedit-dev
unknown to dpkg||0|no|cmake|frontend=noninteractive apt-get install -y -qq --no-install-recommends cmake
removed, its configuration kept|vim:config-files:amd64|0|no|vim|frontend=noninteractive apt-get install -y -qq --no-install-recommends vim
only the missing ones|a:installed:amd64 c:installed:all|0|no|a b c d|frontend=noninteractive apt-get install -y -qq --no-install-recommends b d
a command that is there|node:installed:amd64|0|no|node=nodejs|none
a command that is missing||0|no|npm=npm|frontend=noninteractive apt-get install -y -qq --no-install-recommends npm
through sudo when not root||1000|yes|cmake|sudo frontend=noninteractive apt-get install -y -qq --no-install-recommends cmake
neither root nor sudo||1000|no|cmake|refused
nothing missing without root|cmake:installed:amd64|1000|no|cmake|none
another architecture's build installed|libedit-dev:installed:arm64|0|no|libedit-dev:arm64|none
the native architecture named|cmake:installed:amd64|0|no|cmake:amd64|none
another architecture's build missing|libedit-dev:installed:amd64 libc6:installed:arm64|0|no|libedit-dev:arm64|frontend=noninteractive apt-get install -y -qq --no-install-recommends libedit-dev:arm64
a new architecture, added once|libedit-dev:installed:amd64|0|no|libedit-dev:arm64 libstdc++6:arm64|dpkg --add-architecture arm64; frontend=noninteractive apt-get install -y -qq --no-install-recommends libedit-dev:arm64 libstdc++6:arm64
a new architecture through sudo||1000|yes|libedit-dev:arm64|sudo dpkg --add-architecture arm64; sudo frontend=noninteractive apt-get install -y -qq --no-install-recommends libedit-dev:arm64
CASES
finish
