#!/usr/bin/env bash
# Evaluates every example deck of examples/ with a fixed clock and keeps its listing and its
# data-bank deck as golden files: tests/output/golden/DECK.TELWORN.OUT and DECK.DATAFILE.OUT.
# The end-to-end test runs this same script into a scratch directory and compares line by line,
# so a golden file changes only through this script and a reviewed diff.
#
#   tools/update_golden.sh                      build build/telworn, write tests/output/golden/
#   tools/update_golden.sh --exe EXE --out DIR  evaluate with EXE, write into DIR (no build)
#
# A deck is a file examples/*.dat that the file-name list examples/TELWORNF.VLD does not name
# (those are the auxiliary files).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
exe=""
out="$root/tests/output/golden"
while [ $# -gt 0 ]; do
  case "$1" in
    --exe) exe="$2"; shift 2 ;;
    --out) out="$2"; shift 2 ;;
    *) echo "usage: $0 [--exe EXE] [--out DIR]" >&2; exit 2 ;;
  esac
done
if [ -n "$exe" ]; then
  exe=$(realpath "$exe")
else
  cmake -S "$root" -B "$root/build" >/dev/null
  cmake --build "$root/build" -j "$(nproc)" --target telworn >/dev/null
  exe="$root/build/telworn"
fi
# The date printed in the report and stamped on the end card: 2000-01-01, 00:00:00 UTC.
export SOURCE_DATE_EPOCH=946684800
examples="$root/examples"
[ -f "$examples/TELWORNF.VLD" ] || { echo "no $examples/TELWORNF.VLD" >&2; exit 1; }
mkdir -p "$out"
auxiliary=$(cut -c1-64 "$examples/TELWORNF.VLD" | sed 's/ *$//')
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
count=0
for deck in "$examples"/*.dat; do
  name=$(basename "$deck")
  if printf '%s\n' "$auxiliary" | grep -qxF "$name"; then continue; fi
  rm -rf "$work/tree" && mkdir -p "$work/tree/run"
  find "$examples" -maxdepth 1 -type f ! -name TELWORN.OUT ! -name DATAFILE.OUT ! -name P1FORM.OUT \
    -exec cp {} "$work/tree/run/" \;
  # Auxiliary files named with a relative path (../data/...) are laid out the same way around
  # the scratch folder.
  while IFS= read -r aux; do
    case "$aux" in ""|/*) continue ;; esac
    target=$(realpath -m "$work/tree/run/$aux")
    case "$target" in "$work/tree"/*) ;; *) echo "$aux: outside the scratch folder" >&2; exit 1 ;; esac
    if [ -f "$examples/$aux" ] && [ ! -f "$target" ]; then
      mkdir -p "$(dirname "$target")"
      cp "$examples/$aux" "$target"
    fi
  done <<<"$auxiliary"
  status=0
  (cd "$work/tree/run" && "$exe" "$name" </dev/null >/dev/null 2>"$work/stderr") || status=$?
  # Status 1 is a deck that was rejected: its listing is golden too. Anything else is a fault.
  if [ "$status" -gt 1 ] || [ -s "$work/stderr" ]; then
    echo "$name: telworn ended with status $status" >&2
    cat "$work/stderr" >&2
    exit 1
  fi
  for f in TELWORN.OUT DATAFILE.OUT; do
    [ -f "$work/tree/run/$f" ] || { echo "$name: no $f written" >&2; exit 1; }
    cp "$work/tree/run/$f" "$out/${name%.dat}.$f"
  done
  count=$((count + 1))
done
echo "$count example(s) evaluated into $out"
