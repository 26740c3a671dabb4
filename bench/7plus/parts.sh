#!/usr/bin/env bash
# Our 7plus encoding 2 MB at the default part size (about 235 parts), against
# the fastest copy of the same bytes (cp of the file), against the least any
# program must do to leave that many files (files_floor.c: each part's size
# written into a file without a name and linked under its own, no encoding)
# and, when an older 7plus is given, against that one; decoding the parts
# again against the older one too. Medians of REPS turns (default 7), each into a fresh
# directory, as a station's run would meet it.
# Usage: bench/7plus/parts.sh [path/to/7plus]
#   BASE=path/to/old/7plus     compare with that program
#   BASE_REV=<git revision>    build tools/7plus of that revision first
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
BIN=$(realpath "${1:-$here/../../build/7plus}")
[ -x "$BIN" ] || { echo "no 7plus binary at $BIN" >&2; exit 1; }
source "$here/../lib/ratio.sh"
REPS=${REPS:-7}
WORK=$(mktemp -d "${TMPDIR:-/tmp}/zeb7-bench7.XXXXXX")
measure_init
trap 'rm -rf "$WORK" "$MEASURE_DIR"' EXIT

if [ -n "${BASE_REV:-}" ] && [ -z "${BASE:-}" ]; then
  mkdir "$WORK/base-src"
  git -C "$here/../.." archive "$BASE_REV" | tar -x -C "$WORK/base-src"
  cmake -S "$WORK/base-src" -B "$WORK/base-build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DZEB7_TESTS=OFF >/dev/null
  cmake --build "$WORK/base-build" --target 7plus -j2 >/dev/null
  BASE="$WORK/base-build/7plus"
fi

cd "$WORK"
head -c 2000000 /dev/urandom > r2m.bin
# Each turn writes into a fresh directory. Earlier turns' files stay until
# the end: files deleted just before make the file system search longer for
# free inodes, which would measure the file system more than the program.
turn=0
fresh() { turn=$((turn + 1)); mkdir "$WORK/out$turn"; }
# The floor's and the subject's target directory is the one fresh made.
prep_floor() { fresh; FLOOR=(cp r2m.bin "$WORK/out$turn/"); }
prep_subject() { fresh; SUBJECT=("$BIN" r2m.bin "$WORK/out$turn/"); }
compare "encode 2 MB, default parts" "cp" "7plus"
parts=$(ls "$WORK"/out$turn | wc -l)
echo "  ($parts parts)"

# The same number of files of the parts' average size, written as 7plus does.
${CC:-cc} -O2 -o "$MEASURE_DIR/files_floor" "$here/files_floor.c"
part_bytes=$(( $(cat "$WORK"/out$turn/* | wc -c) / parts ))
prep_floor() { fresh; FLOOR=("$MEASURE_DIR/files_floor" "$WORK/out$turn" "$parts" "$part_bytes"); }
compare "encode 2 MB vs writing the files" "files" "7plus"

if [ -n "${BASE:-}" ]; then
  prep_floor() { fresh; FLOOR=("$BASE" r2m.bin "$WORK/out$turn/"); }
  compare "encode 2 MB vs before" "before" "7plus"
  # Decoding: the parts of one encode, copied into a fresh directory.
  mkdir "$WORK/parts" && "$BIN" r2m.bin "$WORK/parts/" >/dev/null
  decode_in() { fresh; cp "$WORK"/parts/* "$WORK/out$turn/"; cd "$WORK/out$turn"; }
  prep_floor() { cd "$WORK"; decode_in; FLOOR=("$BASE" -y r2m); }
  prep_subject() { cd "$WORK"; decode_in; SUBJECT=("$BIN" -y r2m); }
  compare "decode 2 MB vs before" "before" "7plus"
  cmp -s r2m.bin ../r2m.bin || { echo "decoded file differs" >&2; exit 1; }
fi
