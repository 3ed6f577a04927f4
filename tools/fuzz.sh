#!/usr/bin/env bash
# Coverage-guided fuzzing of the targets in fuzz/ (libFuzzer, clang, address and undefined-
# behaviour sanitizers), built in build-fuzz/.
#
#   tools/fuzz.sh [SECONDS [TARGET...]]   fuzz each target (default: all) for SECONDS (default 60)
#   tools/fuzz.sh --merge [TARGET...]     merge what fuzzing found into the committed corpus
#   tools/fuzz.sh --seed [TARGET...]      merge fresh seeds (tools/fuzz_seeds.py) into the corpus
#
# JOBS=n runs n fuzzing processes per target (libFuzzer's fork mode, which goes on after a crash); FUZZ_FLAGS adds libFuzzer
# flags (e.g. FUZZ_FLAGS=-ignore_crashes=1 for a long unattended run). A crash, a timeout or an
# out-of-memory input is saved in build-fuzz/artifacts/<target>/ and ends the script with
# status 1: mend the fault and commit the input under fuzz/regressions/<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."
targets_all=(deck auxiliary layout cif)
build=build-fuzz
mode=fuzz
seconds=60
case "${1:-}" in
  --merge) mode=merge; shift ;;
  --seed) mode=seed; shift ;;
  [0-9]*) seconds=$1; shift ;;
esac
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=("${targets_all[@]}")

cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DTELWORN_FUZZ=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j "${BUILD_JOBS:-4}" --target $(printf 'fuzz_%s ' "${targets[@]}") >/dev/null
# Allocation stacks are not recorded (malloc_context_size=0): the runs allocate a lot, and a report
# still shows where the fault happened. Rerun one input without it to see where memory came from.
export ASAN_OPTIONS="${ASAN_OPTIONS:-malloc_context_size=0}"
# Seconds one input may take before it counts as a hang (the replay test has the same limit).
timeout=10

# The committed corpus keeps a smallest set of inputs that reaches every edge (-use_counters=0: hit
# counts are not told apart), so that it stays small; fuzzing starts from it and from the larger
# working corpus in build-fuzz/.
merge_into_corpus() {  # target, directories with new inputs...
  local t=$1; shift
  local merged="$build/merged/$t"
  rm -rf "$merged" && mkdir -p "$merged" "fuzz/corpus/$t"
  "$build/fuzz/fuzz_$t" -merge=1 -use_counters=0 -timeout=$timeout "$merged" "fuzz/corpus/$t" "$@" 2>&1 |
    grep -E '^MERGE-OUTER: [0-9]+ new files' || true
  rm -rf "fuzz/corpus/$t" && mv "$merged" "fuzz/corpus/$t"
}

status=0
for t in "${targets[@]}"; do
  work="$build/corpus/$t"
  artifacts="$build/artifacts/$t"
  mkdir -p "$work" "$artifacts" "fuzz/regressions/$t"
  case $mode in
    merge) merge_into_corpus "$t" "$work" ;;
    seed)
      rm -rf "$build/seeds" && python3 tools/fuzz_seeds.py "$build/seeds"
      merge_into_corpus "$t" "$build/seeds/$t" ;;
    fuzz)
      echo "fuzzing $t for ${seconds} s"
      fork=()
      [ -n "${JOBS:-}" ] && fork=(-fork="$JOBS")
      # shellcheck disable=SC2086
      "$build/fuzz/fuzz_$t" "${fork[@]}" -max_total_time="$seconds" -timeout=$timeout -print_final_stats=1 \
        -dict=fuzz/telworn.dict -artifact_prefix="$artifacts/" ${FUZZ_FLAGS:-} \
        "$work" "fuzz/corpus/$t" "fuzz/regressions/$t" >"$build/fuzz-$t.log" 2>&1 || true
      grep -E '^(#[0-9]+.*(DONE|pulse)|stat::number_of_executed_units|#[0-9]+: cov)' "$build/fuzz-$t.log" | tail -1 || true
      if compgen -G "$artifacts/*" >/dev/null; then
        echo "fuzz_$t found faults (log: $build/fuzz-$t.log):"
        ls "$artifacts"
        status=1
      fi ;;
  esac
done
exit $status
