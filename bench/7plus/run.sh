#!/usr/bin/env bash
# Throughput and peak memory of 7plus, whole process, for a 1 MiB and an
# 8 MB file: encode into parts of 512 lines, then decode them again.
# Usage: bench/7plus/run.sh [path/to/7plus] [repetitions]
set -euo pipefail

BIN=$(realpath "${1:-build/7plus}")
REPS=${2:-5}
[ -x "$BIN" ] || { echo "no 7plus binary at $BIN" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (Debian package 'time')" >&2; exit 1; }

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"

# Best wall time (ns) of REPS runs of "$@" in the current directory; peak
# RSS (KB) of the last run goes to $WORK/rss.
best_ns() {
    local best=0 t0 t1 ns
    for _ in $(seq "$REPS"); do
        [ -n "${PREP:-}" ] && eval "$PREP"
        t0=$(date +%s%N)
        /usr/bin/time -f %M -o "$WORK/rss" "$@" >/dev/null
        t1=$(date +%s%N)
        ns=$((t1 - t0))
        if [ "$best" -eq 0 ] || [ "$ns" -lt "$best" ]; then best=$ns; fi
    done
    echo "$best"
}

mbps() { awk -v b="$1" -v ns="$2" 'BEGIN { printf "%.1f", b / 1e6 / (ns / 1e9) }'; }

printf '%-10s %-7s %10s %10s %12s\n' file step bytes "MB/s" "peak KB"
for spec in r1m:1048576 r8m:8000000; do
    name=${spec%%:*} size=${spec##*:}
    head -c "$size" /dev/urandom >"$name.bin"
    mkdir -p parts dec
    PREP="rm -f parts/*"
    ns=$(best_ns "$BIN" -y -s 512 "$name.bin" parts/)
    printf '%-10s %-7s %10d %10s %12s\n' "$name" encode "$size" "$(mbps "$size" "$ns")" "$(cat rss)"
    cd dec
    PREP="rm -f ./*; cp ../parts/* ."
    ns=$(best_ns "$BIN" -y "$name")
    printf '%-10s %-7s %10d %10s %12s\n' "$name" decode "$size" "$(mbps "$size" "$ns")" "$(cat ../rss)"
    cmp -s "$name.bin" "../$name.bin" || { echo "decoded $name differs!" >&2; exit 1; }
    cd ..
    rm -rf parts dec "$name.bin"
done
