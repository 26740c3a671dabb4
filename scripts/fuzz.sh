#!/usr/bin/env bash
# Builds the libFuzzer targets under fuzz/ with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for SECONDS (default 60).
#
# Usage: scripts/fuzz.sh [SECONDS] [TARGET...]
#   Prints "NAME: N runs, C crashes" per target and "N passed, M failed" at
#   the end; a target that crashed or did not build fails (exit status 1).
#   Inputs the fuzzer finds new go to build-fuzz/corpus/NAME (kept between
#   runs); the seeds in fuzz/corpus/NAME are only read. Crashing inputs land
#   in fuzz/crashes/NAME/. Extra libFuzzer options come from $FUZZ_ARGS, e.g.
#   FUZZ_ARGS="-jobs=2 -workers=2" for a long campaign on both cores.
set -uo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
. scripts/deps.sh
zeb7_install_fuzz_deps

secs=${1:-60}
shift || true
build=${ZEB7_FUZZ_BUILD:-build-fuzz}
all=$(sed -n '/^set(ZEB7_FUZZ_TARGETS/,/^)/{/^  [a-z]/p}' fuzz/CMakeLists.txt)
targets=${*:-$all}

cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZEB7_FUZZ=ON -DZEB7_TESTS=OFF >/dev/null
# Keep going past a target that does not build: the others still run.
cmake --build "$build" -j"$(nproc)" -- -k >"$build/build.log" 2>&1 ||
  echo "build failed in part, see $build/build.log" >&2

passed=0 failed=0
for t in $targets; do
  bin="$build/fuzz/fuzz_$t"
  if [ ! -x "$bin" ]; then
    echo "$t: not built"
    failed=$((failed + 1))
    continue
  fi
  case $t in sevenplus_*) dict=fuzz/dict/sevenplus.dict ;; *) dict=fuzz/dict/station.dict ;; esac
  work="$root/$build/corpus/$t" crashes="$root/fuzz/crashes/$t" logs="$root/$build/logs/$t"
  mkdir -p "$work" "$crashes" "$logs"
  rm -f "$logs"/*.log
  before=$(ls "$crashes" | wc -l)
  # In its own directory: with -jobs, libFuzzer writes one log per job there.
  # stdout closed: zeb-7 prints to the console on every run.
  # shellcheck disable=SC2086
  (cd "$logs" && "$root/$bin" "$work" "$root/fuzz/corpus/$t" -dict="$root/$dict" \
    -max_total_time="$secs" -timeout=20 -close_fd_mask=1 -print_final_stats=1 \
    -artifact_prefix="$crashes/" ${FUZZ_ARGS:-} >"$logs/main.log" 2>&1)
  rc=$?
  runs=$(grep -h 'stat::number_of_executed_units' "$logs"/*.log 2>/dev/null |
         awk '{n += $2} END {print n + 0}')
  crashed=$(( $(ls "$crashes" | wc -l) - before ))
  [ "$rc" -ne 0 ] && [ "$crashed" -eq 0 ] && crashed=1
  echo "$t: $runs runs, $crashed crashes"
  if [ "$crashed" -eq 0 ]; then passed=$((passed + 1)); else failed=$((failed + 1)); fi
  rmdir "$crashes" 2>/dev/null
done
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
