#!/usr/bin/env bash
# Runs a Windows console program under wine inside a terminal of its own (tmux, 100 x 30 unless
# --size says otherwise), so that wine gives it a console, and waits for it with a deadline:
#   in_console.sh --prefix DIR --timeout S --log FILE [--size COLUMNSxROWS] -- PROGRAM.EXE ARGS...
# Prints the log the program wrote and exits with the program's exit code.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"

prefix="" timeout_s=120 log="" size=100x30
while (($#)); do
  case "$1" in
    --prefix) prefix="$2"; shift 2 ;;
    --timeout) timeout_s="$2"; shift 2 ;;
    --log) log="$2"; shift 2 ;;
    --size) size="$2"; shift 2 ;;
    --) shift; break ;;
    *) echo "in_console.sh: unknown option $1" >&2; exit 2 ;;
  esac
done

work="$(mktemp -d "${TMPDIR:-/tmp}/qav-console.XXXXXX")"
socket="$work/tmux.sock"
# shellcheck disable=SC2317 # run by the trap below
cleanup() {
  tmux -S "$socket" kill-server 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

command=(bash "$here/wine.sh" --prefix "$prefix" --timeout "$timeout_s" --foreground -- "$@")
printf -v quoted '%q ' "${command[@]}"
rm -f "$log"
tmux -S "$socket" -f /dev/null new-session -d -x "${size%x*}" -y "${size#*x}" \
  "$quoted; echo \$? > $work/rc"

# The program's own deadline, and some seconds more for wine to start and end.
deadline=$(($(date +%s) + timeout_s + 20))
while [ ! -s "$work/rc" ]; do
  if [ "$(date +%s)" -gt "$deadline" ]; then
    echo "in_console.sh: no exit within ${timeout_s}s; the terminal shows:"
    tmux -S "$socket" capture-pane -p -t 0 || true
    [ -f "$log" ] && cat "$log"
    exit 124
  fi
  sleep 0.2
done
rc=$(cat "$work/rc")
if [ -f "$log" ]; then cat "$log"; else echo "in_console.sh: the program wrote no log"; fi
if [ "$rc" != 0 ]; then
  echo "in_console.sh: exit code $rc; the terminal shows:"
  tmux -S "$socket" capture-pane -p -t 0 || true
fi
exit "$rc"
