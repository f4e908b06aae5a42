#!/usr/bin/env bash
# QAVLUBES.EXE under wine with its standard streams redirected, as from a Unix shell: keys from
# a file and from a pipe that delivers them in pieces, a transcript out. Both transcripts must be
# the same and end as the keys say; a pipe that ends early ends the entry with its report.
#   redirected.sh --prefix DIR PROGRAM.EXE WORK_FOLDER
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
prefix="$2" program="$3" work="$4"
mkdir -p "$work"
wine_run() { bash "$here/wine.sh" --prefix "$prefix" --timeout 60 -- "$program" 2>/dev/null; }
fail() { echo "FAILED: $*"; exit 1; }
# The footers' clock may tick between runs.
clockless() { sed -E 's/Time: [0-9:]{8}/Time: hh:mm:ss/; s/Date: [0-9-]{10}/Date: mm-dd-yyyy/' "$1"; }

# Three opening pages, a refused answer, the exit entry.
printf 'abcxyz\r30\r' > "$work/keys"
wine_run < "$work/keys" > "$work/from_file.txt" || fail "from a file: exit code $?"
{ printf 'ab'; sleep 0.5; printf 'cxyz\r'; sleep 0.5; printf '30\r'; } | wine_run > "$work/from_pipe.txt" \
  || fail "from a pipe: exit code $?"
tail -c 200 "$work/from_file.txt" | grep -q 'Redo from start' || fail "no refusal in the transcript"
last_line="$(tail -n 1 "$work/from_file.txt" | tr -d '\r')"
[ "$last_line" = "$(printf '%29sYour answer is  30' '')" ] \
  || fail "the transcript does not end with the exit entry: '$last_line'"
cmp <(clockless "$work/from_file.txt") <(clockless "$work/from_pipe.txt") \
  || fail "the pipe's transcript differs from the file's"
echo "ok   keys from a file and from a pipe in pieces: the same transcript, exit code 0"

# The input ends inside the entry line: its report, exit code 1.
set +e
printf 'abc12' | wine_run > "$work/ended.txt"
code=$?
set -e
[ "$code" = 1 ] || fail "input ended early: exit code $code, not 1"
grep -q 'Input past end of file in module QAVLUBES at address ' "$work/ended.txt" \
  || fail "no 'Input past end of file' report: $(tail -c 120 "$work/ended.txt" | od -c)"
echo "ok   input ended in the entry line: Input past end of file, exit code 1"
