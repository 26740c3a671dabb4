#!/usr/bin/env bash
# A request book of 100 000 requesters: the last one asks for a text file, so
# the whole book is read, the record counted and the book replaced, flushed
# to disk. The floor is dd conv=fsync of the book.
# Usage: bench/server/book.sh [REQUESTERS]
source "$(dirname "$0")/common.sh"
N=${1:-100000}
make_station 0
printf 'Hello\n' > "$WORK/files/HELLO.TXT"
printf '&%s/files TEXT\nHELLO.TXT\n' "$WORK" > "$WORK/zeb/dirc.lst"
# Records of 88 bytes: callsign padded with zero bytes to 82, the date of
# last month, a count of 1.
rec_date=$(date_record 40 | od -An -tu1)
awk -v n="$N" -v d="$rec_date" 'BEGIN {
  split(d, db, " ")
  for (i = 0; i < n; i++) {
    call = sprintf("QQ%06d", i)
    printf "%s", call
    for (k = length(call); k < 82; k++) printf "%c", 0
    for (k = 1; k <= 4; k++) printf "%c", db[k] + 0
    printf "%c%c", 1, 0
  }
}' > "$WORK/zeb/request.lst"
bytes=$(stat -c %s "$WORK/zeb/request.lst")
[ "$bytes" -eq $((N * 88)) ] || { echo "book of $bytes bytes" >&2; exit 1; }
last=$(printf 'QQ%06d' $((N - 1)))
printf 'SPQQ0ZZZ<%s\nFile please\n\n/REQFIL HELLO.TXT\n' "$last" > "$WORK/msg"
cd "$WORK"
prep_floor() { rm -f "$WORK/dd.copy"; }
prep_subject() { rm -f "$WORK/zeb/mail.in"; }
FLOOR=(dd if="$WORK/zeb/request.lst" of="$WORK/dd.copy" conv=fsync status=none)
SUBJECT=("$WORK/prog/zeb-7" "$WORK/msg" - QQ0ZZZ)
compare "request book of $N" "dd conv=fsync"
grep -q "File Sent Ok" "$WORK/zeb/ZEB-7.LOG" || { echo "request not served" >&2; exit 1; }
[ "$(stat -c %s "$WORK/zeb/request.lst")" -eq "$bytes" ] || { echo "book changed size" >&2; exit 1; }
