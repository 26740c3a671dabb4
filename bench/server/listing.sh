#!/usr/bin/env bash
# A /REQDIR answered from a 50 MB Dirc file: the listing is filtered into the
# temporary file and split into parts of "Dir size" bytes in mail.in.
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
cp_s=$(cp_time "$WORK/zeb/dirc.lst")
cd "$WORK"
timed listing "$WORK/prog/zeb-7" "$WORK/msg" - QQ0ZZZ
parts=$(grep -c '^spQQ1ABC<QQ0ZZZ$' "$WORK/zeb/mail.in")
report "listing, $parts parts" "$bytes" "$SECONDS_TAKEN" "$PEAK_KB" "$cp_s"
