#!/usr/bin/env bash
# Installs a build tree into a scratch prefix and checks what a user gets: both programs, runnable
# from there, and both manual pages (compressed, as Debian installs them), found by man, rendered
# without warnings, with the sections a reader looks for and a redirected-use example that
# really works.
# Usage: tests/packaging/install_check.sh BUILD_DIR
set -uo pipefail

if [ $# -ne 1 ] || [ ! -d "$1" ]; then
    echo "usage: $0 BUILD_DIR" >&2
    exit 2
fi
build=$1
cmake=${CMAKE_COMMAND:-cmake}

if ! command -v man >/dev/null 2>&1; then
    echo "FAIL: man is not installed, so the manual pages cannot be checked (install man-db)" >&2
    exit 1
fi

prefix=$(mktemp -d "${TMPDIR:-/tmp}/qav-install.XXXXXX") || exit 1
trap 'rm -rf "$prefix"' EXIT

# man and groff speak the locale; a fixed one keeps their output and diagnostics comparable.
if locale -a 2>/dev/null | grep -qiE '^c\.utf-?8$'; then export LC_ALL=C.UTF-8; else export LC_ALL=C; fi
export MANWIDTH=80 MANPAGER=cat PAGER=cat
unset MANPATH MANOPT

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

if ! "$cmake" --install "$build" --prefix "$prefix" >"$prefix.log" 2>&1; then
    cat "$prefix.log" >&2
    rm -f "$prefix.log"
    echo "FAIL: cmake --install $build --prefix $prefix" >&2
    exit 1
fi
rm -f "$prefix.log"

sections=(NAME SYNOPSIS DESCRIPTION MENU KEYS "HANDING OVER" "REDIRECTED USE" "EXIT STATUS"
          ENVIRONMENT NOTES "SEE ALSO")

for program in QAVLUBES QAVWORDS; do
    binary=$prefix/bin/$program
    page=$prefix/share/man/man1/$program.1.gz

    if [ ! -f "$binary" ] || [ ! -x "$binary" ]; then
        fail "$binary is missing or not executable"
    fi
    if [ ! -f "$page" ] || [ ! -r "$page" ]; then
        fail "$page is missing or not readable"
        continue
    fi

    warnings=$(man --warnings -l "$page" 2>&1 >/dev/null)
    if [ -n "$warnings" ]; then
        fail "man --warnings -l $page reports:"
        printf '%s\n' "$warnings" >&2
    fi

    rendered=$(man -l "$page" 2>/dev/null)
    if ! grep -qE "^ +$program - " <<<"$rendered"; then
        fail "$page: no NAME line \"$program - ...\" in the rendered page"
    fi
    for section in "${sections[@]}"; do
        grep -qx "$section" <<<"$rendered" || fail "$page: no section $section"
    done
    # Pages that man cannot find under the prefix are as good as missing.
    found=$(MANPATH=$prefix/share/man man -w "$program" 2>/dev/null)
    [ "$found" = "$page" ] || fail "man -w $program under $prefix/share/man gives '$found'"

    # The page's example, exactly as a reader would copy it from the rendered page, run against
    # the installed program: it must end through the exit entry and leave a transcript.
    example=$(grep -E "^ +printf .*\| *$program > transcript\.txt$" <<<"$rendered" | sed 's/^ *//')
    if [ -z "$example" ]; then
        fail "$page: no redirected-use example 'printf ... | $program > transcript.txt'"
        continue
    fi
    workdir=$(mktemp -d "$prefix/example.XXXXXX")
    (cd "$workdir" && PATH="$prefix/bin:$PATH" timeout 20 sh -c "$example" </dev/null)
    status=$?
    if [ "$status" -ne 0 ]; then
        fail "example '$example' exits with $status"
    elif ! tail -c 200 "$workdir/transcript.txt" | tr -d '\r' | grep -q "Your answer is  30$"; then
        fail "example '$example': the transcript does not end with the answer 30"
    fi
done

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "installed into $prefix: QAVLUBES, QAVWORDS and their manual pages are in order"
