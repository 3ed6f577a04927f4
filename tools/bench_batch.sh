#!/usr/bin/env bash
# Batch throughput: the same set of decks (the examples, repeated to DECKS decks) evaluated by
# build/telworn-batch with one job and with one job per core; decks per second of each and the
# scaling (the ratio of the two).
#
#   tools/bench_batch.sh [DECKS]        (default 2000; JOBS=N sets the jobs of the second run,
#                                        default the number of cores)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
count=${1:-2000}
cores=${JOBS:-$(nproc)}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/decks"
examples=("$root"/examples/*.dat)
for i in $(seq "$count"); do
  cp "${examples[$(( (i - 1) % ${#examples[@]} ))]}" "$work/decks/deck$(printf %05d "$i").dat"
done
rate() {
  local jobs=$1 start end
  rm -rf "$work/out"
  start=$(date +%s.%N)
  "$root/build/telworn-batch" -j "$jobs" --vld "$root/examples/TELWORNF.VLD" --out "$work/out" "$work"/decks/*.dat \
    >/dev/null 2>&1 || true
  end=$(date +%s.%N)
  awk -v n="$count" -v a="$start" -v b="$end" 'BEGIN { printf "%.1f", n / (b - a) }'
}
one=$(rate 1)
all=$(rate "$cores")
echo "decks: $count, cores: $cores"
echo "1 job:      $one decks/s"
echo "$cores jobs: $all decks/s"
awk -v a="$all" -v b="$one" -v c="$cores" 'BEGIN { printf "scaling: %.2f (%.2f of the number of cores)\n", a / b, a / b / c }'
