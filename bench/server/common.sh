# Shared helpers of the file server benchmarks: a station in a temporary
# directory, running the built zeb-7 under /usr/bin/time, and the report line.
# Sourced by the scripts beside it; BUILD is the build directory.

set -euo pipefail
BUILD=${BUILD:-$(cd "$(dirname "$0")/../.." && pwd)/build}
ZEB7="$BUILD/zeb-7"
[ -x "$ZEB7" ] || { echo "build zeb-7 first (scripts/test.sh)" >&2; exit 1; }
TIME=/usr/bin/time
[ -x "$TIME" ] || { echo "needs GNU time in /usr/bin/time" >&2; exit 1; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/zeb7-bench.XXXXXX")
trap '[ -n "${KEEP_WORK:-}" ] || rm -rf "$WORK"' EXIT

# make_station NUM_PER: zeb/, capture/, prog/zeb-7 with its configuration.
make_station() {
  mkdir -p "$WORK/zeb" "$WORK/capture" "$WORK/moved" "$WORK/prog" "$WORK/files"
  cp "$ZEB7" "$WORK/prog/zeb-7"
  cat > "$WORK/prog/zeb-7.cfg" <<CFG
Version = 9999
Incoming ack = 0
Ack file = ack.txt
Debug = 0
ZEB directory = $WORK/zeb
Capture directory = $WORK/capture
Dirc file = dirc.lst
Move = 0
Move directory = $WORK/moved
7plus version = 225
Part size = 3000
Parts per day = $1
AutoKill = 0
Zeb kill = 0
Indent = 0
Dir size = 3000
Max requests = 50
BBS calls = 0
CFG
}

# The 4-byte date record of a day N days back: year (little-endian), day, month.
date_record() {
  local y m d
  read -r y m d < <(date -u -d "$1 days ago" '+%Y %-m %-d')
  printf "\\$(printf '%03o' $((y & 255)))\\$(printf '%03o' $((y >> 8)))\\$(printf '%03o' "$d")\\$(printf '%03o' "$m")"
}

# timed NAME CMD...: runs CMD under GNU time; sets SECONDS_TAKEN and PEAK_KB.
timed() {
  local name=$1; shift
  local t0 t1
  t0=$(date +%s%N)
  "$TIME" -f '%M' -o "$WORK/$name.time" "$@" > "$WORK/$name.out" </dev/null
  t1=$(date +%s%N)
  read -r PEAK_KB < "$WORK/$name.time"
  SECONDS_TAKEN=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.4f", (b - a) / 1e9 }')
}

# report WHAT BYTES ZEB7_SECONDS ZEB7_PEAK_KB CP_SECONDS
report() {
  awk -v what="$1" -v bytes="$2" -v t="$3" -v kb="$4" -v cp="$5" 'BEGIN {
    r = cp > 0 ? t / cp : 0
    printf "%-34s %7.1f MB  zeb-7 %7.3f s  cp %6.3f s  ratio %6.1f  peak %6d KB\n",
           what, bytes / 1e6, t, cp, r, kb }'
}

# cp_time FILE: seconds to copy FILE (cold copies are not what we measure:
# the file was just written and is in the page cache for both).
cp_time() {
  timed cp cp "$1" "$WORK/cp.copy"
  rm -f "$WORK/cp.copy"
  echo "$SECONDS_TAKEN"
}
