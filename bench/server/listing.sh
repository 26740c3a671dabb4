#!/usr/bin/env bash
# A /REQDIR answered from a 50 MB Dirc file, split into parts of "Dir size"
# bytes in mail.in; the floor is cp of the Dirc file.
# Usage: bench/server/listing.sh [MEGABYTES]
source "$(dirname "$0")/common.sh"
MB=${1:-50}
make_station 0
awk -v want=$((MB * 1000000)) 'BEGIN {
  n = 0; size = 0
  while (size < want) {
    if (n % 40 == 0) { line = "&/files/dir" n; print line; size += length(line) + 1 }
    line = sprintf("FILE%06d.ZIP  %-40s", n, "a file on offer, number " n)
    print line; size += length(line) + 1; n++
  }
}' > "$WORK/zeb/dirc.lst"
printf 'SPQQ0ZZZ<QQ1ABC\nList please\n\n/REQDIR\n' > "$WORK/msg"
bytes=$(stat -c %s "$WORK/zeb/dirc.lst")
cd "$WORK"
prep_floor() { rm -f "$WORK/cp.copy"; }
prep_subject() { rm -f "$WORK/zeb/mail.in"; }
FLOOR=(cp "$WORK/zeb/dirc.lst" "$WORK/cp.copy")
SUBJECT=("$WORK/prog/zeb-7" "$WORK/msg" - QQ0ZZZ)
compare "listing of $((bytes / 1000000)) MB" cp
parts=$(grep -c '^spQQ1ABC<QQ0ZZZ$' "$WORK/zeb/mail.in")
[ "$parts" -gt 1 ] || { echo "no listing sent" >&2; exit 1; }
