#!/usr/bin/env bash
# Builds the Debian package from a build tree and has lintian judge it as Debian's policy does:
# an error or a warning fails the check; the informational tags are only listed.
# Usage: tests/packaging/package_check.sh BUILD_DIR
set -uo pipefail

if [ $# -ne 1 ] || [ ! -f "$1/CPackConfig.cmake" ]; then
    echo "usage: $0 BUILD_DIR (a configured and built tree)" >&2
    exit 2
fi
build=$1
cpack=${CPACK_COMMAND:-cpack}

if ! command -v lintian >/dev/null 2>&1; then
    echo "SKIP: lintian is not installed (tools/check installs it)"
    exit 77
fi

out=$(mktemp -d "${TMPDIR:-/tmp}/qav-package.XXXXXX") || exit 1
trap 'rm -rf "$out"' EXIT

if ! "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1; then
    cat "$out/cpack.log" >&2
    echo "FAIL: cpack could not build the package" >&2
    exit 1
fi
deb=$(find "$out" -maxdepth 1 -name '*.deb' | head -n 1)
if [ -z "$deb" ]; then
    echo "FAIL: cpack left no .deb in $out" >&2
    exit 1
fi

# lintian says so on standard error when it runs as root, which CI does.
tags=$(lintian --display-info --pedantic --tag-display-limit 0 "$deb" 2>/dev/null)
status=$?
printf '%s\n' "$tags"
if [ $status -ne 0 ] && [ -z "$tags" ]; then
    echo "FAIL: lintian could not check $deb (exit status $status)" >&2
    exit 1
fi
if grep -qE '^[EW]: ' <<<"$tags"; then
    echo "FAIL: lintian reports errors or warnings for $(basename "$deb")" >&2
    exit 1
fi
echo "$(basename "$deb"): no lintian errors or warnings"
