#!/usr/bin/env bash
# What a part of junk lines that look like headers costs the decoder: each
# such line gets the one-character repair (every byte value at every place)
# before it is given up. Subject: decoding a file of LINES such lines; floor:
# the same file with lines that do not look like headers, read and passed
# over. With BASE=path/to/7plus an older 7plus is measured in the same turns.
# Usage: bench/7plus/junk_headers.sh [path/to/7plus] [LINES]
set -euo pipefail
cd "$(dirname "$0")/../.."
. bench/lib/ratio.sh

BIN=$(realpath "${1:-build/7plus}")
LINES=${2:-2000}
[ -x "$BIN" ] || { echo "no 7plus binary at $BIN" >&2; exit 1; }
measure_init
WORK=$MEASURE_DIR/work
mkdir -p "$WORK"
trap 'rm -rf "$MEASURE_DIR"' EXIT

# 69 characters each, as a header is, with checks that do not hold.
awk -v n="$LINES" 'BEGIN { srand(7); for (i = 0; i < n; i++) {
  l = " go_7+. 001 of 002 JUNK.BIN     0012345 0100 040 (7PLUS v2.2) ";
  while (length(l) < 69) l = l sprintf("%c", 65 + int(rand() * 26));
  print l } }' >"$MEASURE_DIR/junk.7pl"
sed 's/^ go_7+\. / go_7-. /' "$MEASURE_DIR/junk.7pl" >"$MEASURE_DIR/plain.7pl"

prep_floor() { rm -f "$WORK"/*; cp "$MEASURE_DIR/plain.7pl" "$WORK/junk.7pl"; cd "$WORK"; }
prep_subject() { rm -f "$WORK"/*; cp "$MEASURE_DIR/junk.7pl" "$WORK/junk.7pl"; cd "$WORK"; }
# 7plus finds no part in either file and says so with its exit status.
FLOOR=(sh -c '"$@" || true' sh "$BIN" junk.7pl)
SUBJECT=("${FLOOR[@]}")
compare "$LINES junk header lines" plain-lines 7plus
if [ -n "${BASE:-}" ]; then
  SUBJECT=(sh -c '"$@" || true' sh "$(realpath "$BASE")" junk.7pl)
  compare "$LINES junk header lines" plain-lines base-7plus
fi
