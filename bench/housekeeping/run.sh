#!/usr/bin/env bash
# UPDATE's clean-up on a private list of 1,000,000 lines (80 MB) against one
# of 100 lines, each with ten new messages of ours at its end. The scan steps
# back from the end of the list, so both runs should take about as long: the
# cost follows the new lines, not the size of the list.
#
# Uses the built program (build/zeb-7, or $ZEB7); builds nothing. Everything
# it generates lives in a temporary directory that is removed afterwards.
# Usage: bench/housekeeping/run.sh [repetitions]
set -euo pipefail
cd "$(dirname "$0")/../.."
zeb7=${ZEB7:-build/zeb-7}
reps=${1:-5}
[ -x "$zeb7" ] || { echo "no $zeb7: build first (scripts/test.sh)" >&2; exit 1; }

tmp=$(mktemp -d "${TMPDIR:-/tmp}/zeb7bench.XXXXXX")
trap 'rm -rf "$tmp"' EXIT

# A station of its own for a list of $1 lines; prints its directory.
make_station() {
  local lines=$1 st=$tmp/s$1
  mkdir -p "$st"/{zeb,capture,moved,prog,host/MSG_PRIV}
  cp "$zeb7" "$st/prog/zeb-7"
  cat >"$st/prog/zeb-7.cfg" <<CFG
Version = 9999
Incoming ack = 0
Ack file = ack.txt
Debug = 0
ZEB directory = $st/zeb
Capture directory = $st/capture
Dirc file = dirc.lst
Move = 0
Move directory = $st/moved
7plus version = 225
Part size = 3000
Parts per day = 0
AutoKill = 0
Zeb kill = 1
Indent = 0
Dir size = 3000
Max requests = 5
BBS calls = 0
CFG
  { echo "# host configuration"; for i in $(seq 28); do echo "value $i"; done
    echo "$st/host/"; } >"$st/zeb/zeb.cfg"
  # 80-byte lines: flag, number from character 1, title from character 45.
  awk -v n="$lines" 'BEGIN {
    for (i = 1; i <= n; i++) {
      if (i <= n - 10) printf "N%-44d%-34s\n", i, "Received message"
      else printf "F%-44d%-34s\n", i, "ZEB-7 ACK: QQ1ABC"
    }
  }' >"$st/host/MSG_PRIV.LST"
  tail -c 800 "$st/host/MSG_PRIV.LST" >"$st/tail"
  # Each mark is forced to disk; the freshly written list must not make the
  # first of those carry the whole file.
  sync "$st/host/MSG_PRIV.LST"
  echo "$st"
}

# Puts the ten new lines, their message files and the resume number back.
reset_station() {
  local lines=$1 st=$2
  dd if="$st/tail" of="$st/host/MSG_PRIV.LST" bs=800 seek=$(((lines - 10) / 10)) \
     conv=notrunc status=none
  for i in $(seq $((lines - 9)) "$lines"); do echo "message $i" >"$st/host/MSG_PRIV/$i"; done
  printf '%d' $((lines - 10)) >"$st/zeb/Numb.las"
}

# Best of $reps runs, in microseconds.
time_update() {
  local lines=$1 st=$2 best=
  for _ in $(seq "$reps"); do
    reset_station "$lines" "$st"
    local t0 t1 out
    t0=$(date +%s%N)
    out=$(cd "$st" && ./prog/zeb-7 UPDATE </dev/null)
    t1=$(date +%s%N)
    # The run has to have done the work it is timed for.
    local deleted
    deleted=$(grep -c '^Deleting ' <<<"$out" || true)
    if [ "$deleted" != 10 ] || [ "$(cat "$st/zeb/Numb.las")" != "$lines" ]; then
      echo "UPDATE on $lines lines did not delete the ten new messages" >&2
      exit 1
    fi
    local us=$(((t1 - t0) / 1000))
    if [ -z "$best" ] || [ "$us" -lt "$best" ]; then best=$us; fi
  done
  echo "$best"
}

big=$(make_station 1000000)
small=$(make_station 100)
echo "private list sizes: $(stat -c %s "$big/host/MSG_PRIV.LST") and $(stat -c %s "$small/host/MSG_PRIV.LST") bytes"
t_big=$(time_update 1000000 "$big")
t_small=$(time_update 100 "$small")
awk -v b="$t_big" -v s="$t_small" -v r="$reps" 'BEGIN {
  printf "UPDATE, 1,000,000-line list: %.2f ms (best of %d)\n", b / 1000, r
  printf "UPDATE, 100-line list:       %.2f ms (best of %d)\n", s / 1000, r
  printf "ratio: %.2f\n", b / s
}'
