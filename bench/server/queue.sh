#!/usr/bin/env bash
# 100 000 queued parts released by UPDATE runs, 32 767 a day (the largest
# "Parts per day"); each run moves its share to mail.in and rewrites the rest
# of the queue. The counter is dated back a day before each run.
# Usage: bench/server/queue.sh [PARTS]
source "$(dirname "$0")/common.sh"
PARTS=${1:-100000}
PER_DAY=32767
make_station $PER_DAY
awk -v n="$PARTS" 'BEGIN {
  body = ""
  for (l = 0; l < 40; l++) body = body sprintf("%-69s\n", "7PLUS code line " l)
  for (i = 1; i <= n; i++)
    printf "spQQ1ABC<QQ0ZZZ\n7+ : FRED.P%02X/FF\n\n%s/EX\n", i % 256, body
}' > "$WORK/zeb/mail.7"
bytes=$(stat -c %s "$WORK/zeb/mail.7")
cp_s=$(cp_time "$WORK/zeb/mail.7")
cd "$WORK"
total=0; peak=0; runs=0
left=$PARTS
while [ "$left" -gt 0 ]; do
  { date_record 1; printf '0000 %04d' "$left"; } > "$WORK/zeb/numb.7"
  timed update "$WORK/prog/zeb-7" UPDATE
  total=$(awk -v a="$total" -v b="$SECONDS_TAKEN" 'BEGIN { print a + b }')
  [ "$PEAK_KB" -gt "$peak" ] && peak=$PEAK_KB
  runs=$((runs + 1))
  left=$(( left > PER_DAY ? left - PER_DAY : 0 ))
done
released=$(grep -c '^/EX$' "$WORK/zeb/mail.in")
[ "$released" -eq "$PARTS" ] || { echo "released $released of $PARTS" >&2; exit 1; }
report "queue, $PARTS parts in $runs runs" "$bytes" "$total" "$peak" "$cp_s"
