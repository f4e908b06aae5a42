#!/usr/bin/env bash
# Runs a Windows program of the build under Debian's wine, in the build's own prefix, with a
# deadline:
#   wine.sh --prefix DIR --boot                   makes the prefix, once
#   wine.sh --prefix DIR --stop                   ends what still runs in it
#   wine.sh --prefix DIR [--timeout S] [--foreground] -- PROGRAM.EXE ARGS...
# --foreground leaves the program in the terminal's foreground process group, as a program
# that reads its console must be.
set -euo pipefail

prefix="" timeout_s=60 mode=run foreground=()
while (($#)); do
  case "$1" in
    --prefix) prefix="$2"; shift 2 ;;
    --timeout) timeout_s="$2"; shift 2 ;;
    --boot) mode=boot; shift ;;
    --stop) mode=stop; shift ;;
    --foreground) foreground=(--foreground); shift ;;
    --) shift; break ;;
    *) echo "wine.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
[ -n "$prefix" ] || { echo "wine.sh: --prefix is needed" >&2; exit 2; }

export WINEPREFIX="$prefix" WINEDEBUG=-all
# No Mono or Gecko: the programs need neither, and their installers would only cost time.
export WINEDLLOVERRIDES="mscoree,mshtml="

case "$mode" in
  boot)
    if [ ! -f "$prefix/.qav-booted" ]; then
      mkdir -p "$prefix"
      start=$(date +%s%N)
      timeout -k 10 240 wineboot --init
      # The first start finishes setting up the prefix in the background: wait for it to end.
      timeout -k 10 120 wineserver --wait
      touch "$prefix/.qav-booted"
      elapsed_ms=$((($(date +%s%N) - start) / 1000000))
      echo "wine prefix made in $((elapsed_ms / 1000)).$(printf '%03d' $((elapsed_ms % 1000))) s: $prefix"
    fi
    # One server for all the tests, started here with no test's output attached: a server
    # started by a test would hold that test's output open, and ctest would wait for it. It
    # goes into the background by itself once it listens (or says one is running already).
    timeout -k 5 30 wineserver --persistent </dev/null >/dev/null 2>&1 || true
    # The same for the prefix's own services (explorer, services, rpcss, ...), which the
    # first program of a session starts and which keep that program's output open.
    timeout -k 5 120 wineboot </dev/null >/dev/null 2>&1
    ;;
  stop)
    timeout -k 5 30 wineserver --kill || true
    ;;
  run)
    exec timeout "${foreground[@]}" -k 10 "$timeout_s" wine "$@"
    ;;
esac
