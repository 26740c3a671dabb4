# Shared helpers of the file server benchmarks: a station in a temporary
# directory and the built zeb-7, measured against a floor in the same run.
# Sourced by the scripts beside it; BUILD is the build directory, REPS the
# number of turns (default 5).

set -euo pipefail
BUILD=${BUILD:-$(cd "$(dirname "$0")/../.." && pwd)/build}
ZEB7="$BUILD/zeb-7"
[ -x "$ZEB7" ] || { echo "build zeb-7 first (scripts/test.sh)" >&2; exit 1; }
source "$(dirname "$0")/../lib/ratio.sh"

WORK=$(mktemp -d "${TMPDIR:-/tmp}/zeb7-bench.XXXXXX")
measure_init
trap '[ -n "${KEEP_WORK:-}" ] || rm -rf "$WORK" "$MEASURE_DIR"' EXIT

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
