#!/usr/bin/env bash
# Batch throughput: the example decks repeated to DECKS decks, evaluated
#   - one telworn process per deck, one after another (each in a folder of its own, with its JSON
#     summary): the rate without the batch, measured on the first 2,000 decks at most;
#   - by telworn-batch with one job, and with one job per core;
# decks per second of each, the ratios the targets name, and the peak resident memory of the
# largest telworn process of the batch (a job's process evaluates up to 500 decks). The
# machine's own ceiling is measured beside it: a CPU-bound loop run once, then once per core at
# the same time (the same ratio of a program that shares nothing); and the disk's own ceiling: the
# decks' folders and files alone (a folder and four files of a deck's sizes, nothing evaluated),
# made by one process and by one process per core into one folder, as the batch makes them.
#
#   tools/bench_batch.sh [DECKS]        (default 2000; JOBS=N sets the jobs of the last run,
#                                        default the number of cores)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD:-$root/build}"
count=${1:-2000}
cores=${JOBS:-$(nproc)}
[ -x /usr/bin/time ] || { echo "/usr/bin/time is needed (Debian package time)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
vld="$root/examples/TELWORNF.VLD"
/usr/bin/python3 - "$work/decks" "$count" "$root"/examples/*.dat <<'EOF'
import os, sys
folder, count, examples = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
os.makedirs(folder)
texts = [open(e, "rb").read() for e in examples]
for i in range(count):
    with open(os.path.join(folder, "deck%06d.dat" % (i + 1)), "wb") as f:
        f.write(texts[i % len(texts)])
EOF

now() { date +%s.%N; }
rate() { awk -v n="$1" -v a="$2" -v b="$3" 'BEGIN { printf "%.0f", n / (b - a) }'; }

# One process per deck.
single=$(( count < 2000 ? count : 2000 ))
mkdir "$work/single"
start=$(now)
for i in $(seq "$single"); do
  name=deck$(printf %06d "$i")
  mkdir "$work/single/$name" && cd "$work/single/$name"
  "$build/telworn" --vld "$vld" --json summary.json "$work/decks/$name.dat" </dev/null >console.txt 2>&1 || true
done
cd "$work"
one_process=$(rate "$single" "$start" "$(now)")

# The batch; every telworn process it starts is measured by /usr/bin/time.
cat >"$work/timed" <<EOF
#!/bin/sh
exec /usr/bin/time -a -o "$work/rss" -f %M "$build/telworn" "\$@"
EOF
chmod +x "$work/timed"
# Each batch writes a folder of its own, on a disk written out before it starts: the removal or
# the write-back of another batch's folders would fall into its time.
batch() {
  local jobs=$1 start
  rm -f "$work/rss"
  sync
  start=$(now)
  find "$work/decks" -name '*.dat' | sort | "$build/telworn-batch" -j "$jobs" --list - \
    --telworn "$work/timed" --vld "$vld" --out "$work/out-$jobs" >/dev/null 2>&1 || true
  rate "$count" "$start" "$(now)"
}
load_one=$(cut -d' ' -f1-3 /proc/loadavg)
one_job=$(batch 1)
rss_one=$(sort -n "$work/rss" | tail -1)
load_all=$(cut -d' ' -f1-3 /proc/loadavg)
# The ceiling, just before the batch on every core: a loop of arithmetic alone, once and then
# $cores times at the same time.
spin() { awk 'BEGIN { for (i = 0; i < 2e7; i++) s += i }'; }
start=$(now); spin; one_spin=$(awk -v a="$start" -v b="$(now)" 'BEGIN { print b - a }')
start=$(now); for i in $(seq "$cores"); do spin & done; wait
all_spin=$(awk -v a="$start" -v b="$(now)" 'BEGIN { print b - a }')
# The disk's ceiling, made in the same place as the batch's folders.
cat >"$work/folders.c" <<'EOF'
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>
int main(int argc, char** argv) {
  static char bytes[16384];
  const char* names[] = {"TELWORN.OUT", "DATAFILE.OUT", "console.txt", "summary.json"};
  const size_t sizes[] = {12000, 2800, 1700, 16000};
  char path[4096];
  if (argc != 4) return 2;
  memset(bytes, 'x', sizeof bytes);
  for (int i = 0; i < atoi(argv[3]); i++) {
    snprintf(path, sizeof path, "%s/%s-%06d", argv[1], argv[2], i);
    if (mkdir(path, 0777) != 0) return 1;
    for (int k = 0; k < 4; k++) {
      snprintf(path, sizeof path, "%s/%s-%06d/%s", argv[1], argv[2], i, names[k]);
      int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0666);
      if (fd < 0 || write(fd, bytes, sizes[k]) != (ssize_t)sizes[k] || close(fd) != 0) return 1;
    }
  }
  return 0;
}
EOF
cc -O2 -o "$work/folders" "$work/folders.c"
per=$(( count / cores > 1000 ? count / cores : 1000 ))
mkdir "$work/disk1" "$work/disk"
sync; start=$(now); "$work/folders" "$work/disk1" one "$per"; disk_one=$(rate "$per" "$start" "$(now)")
sync; start=$(now); for i in $(seq "$cores"); do "$work/folders" "$work/disk" "p$i" "$per" & done; wait
disk_all=$(rate $((per * cores)) "$start" "$(now)")
rm -rf "$work/disk1" "$work/disk"
all_jobs=$(batch "$cores")
rss_all=$(sort -n "$work/rss" | tail -1)
rows=$(($(wc -l <"$work/out-$cores/summary.csv") - 1))

echo "decks: $count ($rows rows), cores: $cores, load before the batch of 1 job: $load_one, of $cores jobs: $load_all"
echo "one process per deck:  $one_process decks/s (first $single decks)"
echo "telworn-batch, 1 job:  $one_job decks/s   peak RSS of a process: $rss_one KB"
echo "telworn-batch, $cores jobs: $all_jobs decks/s   peak RSS of a process: $rss_all KB"
awk -v a="$one_job" -v p="$one_process" -v all="$all_jobs" -v c="$cores" 'BEGIN {
  printf "1 job / one process per deck: %.2f (target 5)\n", a / p
  printf "%d jobs / 1 job: %.2f = %.2f x cores (target 0.8)\n", c, all / a, all / a / c }'
awk -v one="$one_spin" -v all="$all_spin" -v c="$cores" 'BEGIN {
  printf "ceiling, a CPU-bound loop %d times at once / once: %.2f = %.2f x cores\n", c, c * one / all, one / all }'
awk -v one="$disk_one" -v all="$disk_all" -v c="$cores" -v a="$one_job" 'BEGIN {
  printf "disk ceiling, the decks\047 folders and files alone: 1 process %d decks/s, %d at once %d decks/s", one, c, all
  printf " (the target, 0.8 x cores x 1 job, is %d decks/s)\n", 0.8 * c * a }'
