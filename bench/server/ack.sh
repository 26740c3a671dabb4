#!/usr/bin/env bash
# What the station lock and the commit cost an /ack run: RUNS /ack runs
# against RUNS runs of the same program on a message it drops at once (start,
# configuration, lock, repair check, nothing to publish). The ratio is the
# whole /ack run over that floor. With BASE_ZEB7 set to a zeb-7 built before
# the commit layer, the same /ack runs with it give the ratio new / base.
# REPS turns (default 5), each running the floor, the /ack runs and the base
# one after the other; medians of the turns.
# Usage: bench/server/ack.sh [RUNS]
source "$(dirname "$0")/common.sh"
RUNS=${1:-200}
make_station 0
sed -i 's/^Incoming ack = 0/Incoming ack = 1/' "$WORK/prog/zeb-7.cfg"
echo "73 de QQ0ZZZ" > "$WORK/zeb/ack.txt"
printf 'SPQQ0ZZZ<QQ1ABC\nHello\nR:951107/1405Z @:QQ0BBS.#QQ.EU [Town] $:1234\n\nPlease confirm.\n/ack\n' \
  > "$WORK/ack.msg"
printf 'SPQQ0ZZZ QQ1ABC\nno sender\n' > "$WORK/drop.msg"
cd "$WORK"

# runs PROGRAM MESSAGE: seconds for RUNS runs; mail.in is emptied as the host
# would take it, so every run appends to a small file.
runs() {
  local t0 t1 i
  t0=$(date +%s%N)
  for ((i = 0; i < RUNS; i++)); do
    "$1" "$2" - QQ0ZZZ > /dev/null < /dev/null
    : > "$WORK/zeb/mail.in"
  done
  t1=$(date +%s%N)
  awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.4f", (b - a) / 1e9 }'
}

"$WORK/prog/zeb-7" "$WORK/ack.msg" - QQ0ZZZ > /dev/null < /dev/null
grep -q "ZEB-7 ACK:" "$WORK/zeb/mail.in" || { echo "no acknowledgement was sent" >&2; exit 1; }
if [ -n "${BASE_ZEB7:-}" ]; then
  cp "$BASE_ZEB7" "$WORK/prog/zeb-7-base"
  cp "$WORK/prog/zeb-7.cfg" "$WORK/prog/zeb-7-base.cfg"
fi
: > "$MEASURE_DIR/turns"
for ((turn = 0; turn < ${REPS:-5}; turn++)); do
  floor=$(runs "$WORK/prog/zeb-7" "$WORK/drop.msg")
  ack=$(runs "$WORK/prog/zeb-7" "$WORK/ack.msg")
  base=0
  [ -n "${BASE_ZEB7:-}" ] && base=$(runs "$WORK/prog/zeb-7-base" "$WORK/ack.msg")
  echo "$floor $ack $base" >> "$MEASURE_DIR/turns"
done
floor=$(median "$MEASURE_DIR/turns" 1); ack=$(median "$MEASURE_DIR/turns" 2)
base=$(median "$MEASURE_DIR/turns" 3)
awk -v n="$RUNS" -v f="$floor" -v a="$ack" -v b="$base" -v r="${REPS:-5}" 'BEGIN {
  printf "%-26s %5d runs  ack %6.2f ms  floor %6.2f ms  ratio %5.2f  [median of %d]\n",
    "ack runs (lock + commit)", n, a * 1000 / n, f * 1000 / n, a / f, r
  if (b > 0)
    printf "%-26s %5d runs  ack %6.2f ms  base  %6.2f ms  ratio %5.2f  [median of %d]\n",
      "ack runs against base", n, a * 1000 / n, b * 1000 / n, a / b, r }'
