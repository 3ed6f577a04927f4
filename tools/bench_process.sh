#!/usr/bin/env bash
# Whole-process figures: every example evaluated by build/telworn against build/telworn-floor, a
# process that only reads the deck and writes files of the same sizes; processor time (user +
# system, mean of RUNS runs) and peak resident memory (/usr/bin/time). With CALLGRIND=1 also the
# instructions of one run of each under valgrind's callgrind, a figure that does not depend on the
# load of the machine.
#
#   tools/bench_process.sh [RUNS]        (default 50)
#   CALLGRIND=1 tools/bench_process.sh 20
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
runs=${1:-50}
build="${BUILD:-$root/build}"
[ -x "$build/telworn" ] && [ -x "$build/telworn-floor" ] || { echo "build telworn and telworn-floor first" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time is needed (Debian package time)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sed "s|^\.\./data/|$root/data/|" "$root/examples/TELWORNF.VLD" >"$work/TELWORNF.VLD"

# Mean processor seconds (user + system) of RUNS runs of a command in $work, from the shell's
# own timing of the whole loop, and the peak resident set of one run from /usr/bin/time.
measure() {
  local TIMEFORMAT='%3U %3S'
  { time (cd "$work" && for _ in $(seq "$runs"); do "$@" </dev/null >/dev/null 2>&1 || true; done) ; } 2>"$work/cpu"
  (cd "$work" && /usr/bin/time -o "$work/rss" -f "%M" "$@" </dev/null >/dev/null 2>&1) || true
  awk -v n="$runs" -v rss="$(cat "$work/rss")" '{ printf "%.5f %d", ($1 + $2) / n, rss }' "$work/cpu"
}

# Instructions of one run under callgrind.
instructions() {
  (cd "$work" && valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" </dev/null 2>&1 >/dev/null) |
    awk '/Collected/ { print $4 }'
}
callgrind=${CALLGRIND:-0}
[ "$callgrind" = 0 ] || command -v valgrind >/dev/null || { echo "CALLGRIND=1 needs valgrind" >&2; exit 1; }

printf "%-22s %10s %10s %7s %9s %9s" deck "telworn s" "floor s" ratio "telworn KB" "floor KB"
[ "$callgrind" = 0 ] && echo || printf " %11s %11s %7s\n" "telworn Ir" "floor Ir" "Ir ratio"
total_t=0; total_f=0
for deck in "$root"/examples/*.dat; do
  name=$(basename "$deck")
  cp "$deck" "$work/$name"
  read -r t tm <<<"$(measure "$build/telworn" "$name")"
  report=$(stat -c %s "$work/TELWORN.OUT"); bank=$(stat -c %s "$work/DATAFILE.OUT")
  read -r f fm <<<"$(measure "$build/telworn-floor" "$name" "$report" "$bank")"
  printf "%-22s %10.5f %10.5f %7.2f %9d %9d" "$name" "$t" "$f" "$(awk -v a="$t" -v b="$f" 'BEGIN{print a/b}')" "$tm" "$fm"
  if [ "$callgrind" = 0 ]; then
    echo
  else
    it=$(instructions "$build/telworn" "$name"); if_=$(instructions "$build/telworn-floor" "$name" "$report" "$bank")
    printf " %11s %11s %7.2f\n" "$it" "$if_" "$(awk -v a="${it//,/}" -v b="${if_//,/}" 'BEGIN{print a/b}')"
  fi
  total_t=$(awk -v a="$total_t" -v b="$t" 'BEGIN{print a+b}'); total_f=$(awk -v a="$total_f" -v b="$f" 'BEGIN{print a+b}')
done
printf "%-22s %10.5f %10.5f %7.2f\n" "all examples" "$total_t" "$total_f" "$(awk -v a="$total_t" -v b="$total_f" 'BEGIN{print a/b}')"
