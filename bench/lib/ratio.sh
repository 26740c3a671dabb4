# Shared by the benchmarks: runs a command and its floor (the fastest way to
# move the same bytes) in turns, several times, and prints the medians and
# their ratio. Turns, so that both meet the same load on a shared machine;
# medians, so that one slow run does not decide. Wall time is what a station
# waits; CPU time (user + system) is what the program itself costs, and is
# the steadier figure when other work shares the machine.
#
# Source it, then: measure_init; set the arrays FLOOR and SUBJECT to the two
# commands and define prep_floor and prep_subject (run before each, not
# timed); then: compare WHAT FLOOR_NAME SUBJECT_NAME. REPS turns (default 5).

measure_init() {
  MEASURE_DIR=$(mktemp -d "${TMPDIR:-/tmp}/zeb7-measure.XXXXXX")
  MEASURE="$MEASURE_DIR/measure"
  local src
  src="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/measure.c"
  ${CC:-cc} -O2 -o "$MEASURE" "$src" || { echo "cannot build $src (needs a C compiler)" >&2; exit 1; }
}

# median FILE COLUMN: the median of one column of a results file.
median() {
  sort -g -k"$2,$2" "$1" | awk -v c="$2" '{ v[NR] = $c } END {
    if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# compare WHAT FLOOR_NAME [SUBJECT_NAME]: REPS turns of floor and subject.
compare() {
  local what=$1 floor=$2 subject=${3:-zeb-7} i
  : >"$MEASURE_DIR/floor" ; : >"$MEASURE_DIR/subject"
  for ((i = 0; i < ${REPS:-5}; i++)); do
    prep_floor
    "$MEASURE" "$MEASURE_DIR/floor" "${FLOOR[@]}" >/dev/null </dev/null
    prep_subject
    "$MEASURE" "$MEASURE_DIR/subject" "${SUBJECT[@]}" >/dev/null </dev/null
  done
  report_pair "$what" "$floor" "$subject"
}

# report_pair WHAT FLOOR_NAME SUBJECT_NAME: one line from the two results files.
report_pair() {
  local fw fc sw sc peak
  fw=$(median "$MEASURE_DIR/floor" 1); fc=$(median "$MEASURE_DIR/floor" 2)
  sw=$(median "$MEASURE_DIR/subject" 1); sc=$(median "$MEASURE_DIR/subject" 2)
  peak=$(sort -g -k3,3 "$MEASURE_DIR/subject" | tail -1 | awk '{ print $3 }')
  awk -v what="$1" -v fl="$2" -v su="$3" -v fw="$fw" -v fc="$fc" -v sw="$sw" -v sc="$sc" \
      -v kb="$peak" -v n="${REPS:-5}" 'BEGIN {
    printf "%-32s %s %.3f s (cpu %.3f)  %s %.3f s (cpu %.3f)  ratio %.2f (cpu %.2f)  peak %d KB  [median of %d]\n",
      what, su, sw, sc, fl, fw, fc, (fw > 0 ? sw / fw : 0), (fc > 0 ? sc / fc : 0), kb, n }'
}
