#!/usr/bin/env bash
# A queue of 20 000 parts of about 2.8 KB: an UPDATE run releases PER_DAY of
# them to mail.in (all by default) and leaves the rest as the new queue; the
# floor is cp of the queue.
# Usage: bench/server/queue.sh [PARTS [PER_DAY]]
source "$(dirname "$0")/common.sh"
PARTS=${1:-20000}
PER_DAY=${2:-$((PARTS < 32767 ? PARTS : 32767))}
make_station "$PER_DAY"
awk -v n="$PARTS" 'BEGIN {
  body = ""
  for (l = 0; l < 40; l++) body = body sprintf("%-69s\n", "7PLUS code line " l)
  for (i = 1; i <= n; i++)
    printf "spQQ1ABC<QQ0ZZZ\n7+ : FRED.P%02X/FF\n\n%s/EX\n", i % 256, body
}' > "$WORK/queue"
bytes=$(stat -c %s "$WORK/queue")
cd "$WORK"
prep_floor() { rm -f "$WORK/cp.copy"; }
# Each turn starts from the whole queue, counted as waiting since yesterday.
prep_subject() {
  cp "$WORK/queue" "$WORK/zeb/mail.7"
  # As a station's queue is: on disk since the runs that queued its parts.
  sync "$WORK/zeb/mail.7"
  rm -f "$WORK/zeb/mail.in"
  { date_record 1; printf '0000 %04d' "$PARTS"; } > "$WORK/zeb/numb.7"
}
FLOOR=(cp "$WORK/queue" "$WORK/cp.copy")
SUBJECT=("$WORK/prog/zeb-7" UPDATE)
compare "queue of $PARTS, $PER_DAY released" cp
released=$(grep -c '^/EX$' "$WORK/zeb/mail.in")
[ "$released" -eq "$PER_DAY" ] || { echo "released $released of $PER_DAY" >&2; exit 1; }
