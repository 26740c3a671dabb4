#!/usr/bin/env bash
# What the station lock and the commit cost an /ack run: RUNS /ack runs
# against RUNS runs of the same program on a message it drops at once (start,
# configuration, lock, repair check, nothing to publish). The ratio is the
# whole /ack run over that floor. With BASE_ZEB7 set to a zeb-7 built before
# the commit layer, the same /ack runs with it give the ratio new / base.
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
floor=$(runs "$WORK/prog/zeb-7" "$WORK/drop.msg")
ack=$(runs "$WORK/prog/zeb-7" "$WORK/ack.msg")
awk -v n="$RUNS" -v f="$floor" -v a="$ack" 'BEGIN {
  printf "%-34s %5d runs  ack %7.3f s  floor %7.3f s  ratio %5.2f\n", "ack runs (lock + commit)", n, a, f, a / f }'
if [ -n "${BASE_ZEB7:-}" ]; then
  cp "$BASE_ZEB7" "$WORK/prog/zeb-7-base"
  cp "$WORK/prog/zeb-7.cfg" "$WORK/prog/zeb-7-base.cfg"
  base=$(runs "$WORK/prog/zeb-7-base" "$WORK/ack.msg")
  awk -v n="$RUNS" -v b="$base" -v a="$ack" 'BEGIN {
    printf "%-34s %5d runs  ack %7.3f s  base %7.3f s  ratio %5.2f\n", "ack runs against base", n, a, b, a / b }'
fi
