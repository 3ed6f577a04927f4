#!/usr/bin/env bash
# telworn --out DIR DECK... in one process writes, for every deck, the bytes a single run of the
# deck writes (listing, data-bank deck, form page, console, JSON summary), in either order of the
# decks; a file of several decks is split at its control cards; a deck that cannot be evaluated
# has its line with its reason and does not stop the others.
set -euo pipefail
source_dir=$1
build_dir=$2
telworn="$build_dir/telworn"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export SOURCE_DATE_EPOCH=946684800
fail() { echo "FAIL: $*"; exit 1; }

vld="$source_dir/examples/TELWORNF.VLD"
decks=("$source_dir"/examples/*.dat)
reversed=()
for ((i = ${#decks[@]} - 1; i >= 0; --i)); do reversed+=("${decks[i]}"); done

"$telworn" --out "$work/forward" --vld "$vld" --json summary.json --cif entry.cif "${decks[@]}" >"$work/forward.txt" || true
"$telworn" --out "$work/backward" --vld "$vld" --json summary.json --cif entry.cif "${reversed[@]}" >"$work/backward.txt" || true

mkdir "$work/single"
for d in "${decks[@]}"; do
  name=$(basename "$d" .dat)
  rm -f "$work/single"/*
  cp "$d" "$work/single/$name.dat"
  s=0
  (cd "$work/single" && "$telworn" --vld "$vld" --json summary.json --cif entry.cif "$name.dat" </dev/null >console.txt 2>/dev/null) || s=$?
  for f in "$work/single"/*; do
    f=$(basename "$f")
    [ "$f" = "$name.dat" ] && continue
    cmp -s "$work/single/$f" "$work/forward/$name/$f" || { diff "$work/single/$f" "$work/forward/$name/$f" | head; fail "$name: $f differs from a single run"; }
    cmp -s "$work/single/$f" "$work/backward/$name/$f" || fail "$name: $f differs from a single run (decks reversed)"
  done
  [ "$(ls "$work/forward/$name" | wc -l)" -eq "$(($(ls "$work/single" | wc -l) - 1))" ] || fail "$name: other files than a single run's"
  grep -q "^$name	$s	" "$work/forward.txt" || fail "$name: no line with status $s"
done

# A file of several decks, an empty file, garbage, a folder, a short deck: each its line and reason.
cat "$source_dir/examples/halite.dat" "$source_dir/examples/quartz.dat" >"$work/two.dat"
: >"$work/empty.dat"
head -c 2000 "$telworn" >"$work/garbage.dat"  # the bytes of a program
mkdir "$work/folder.dat"
head -n 4 "$source_dir/examples/quartz.dat" >"$work/short.dat"
s=0
"$telworn" --out "$work/odd" --vld "$vld" "$work/two.dat" "$work/empty.dat" "$work/garbage.dat" "$work/folder.dat" \
  "$work/short.dat" "$source_dir/examples/zircon.dat" >"$work/odd.txt" || s=$?
[ "$s" -eq 1 ] || fail "status $s of decks of which some fail"
cmp -s "$work/odd/two-0001/TELWORN.OUT" "$work/forward/halite/TELWORN.OUT" || fail "first deck of two.dat"
cmp -s "$work/odd/two-0002/TELWORN.OUT" "$work/forward/quartz/TELWORN.OUT" || fail "second deck of two.dat"
cmp -s "$work/odd/zircon/DATAFILE.OUT" "$work/forward/zircon/DATAFILE.OUT" || fail "a deck after failing ones"
cut -f1,2,4 "$work/odd.txt" >"$work/odd.lines"
cat >"$work/odd.expected" <<'LINES'
two-0001	0	
two-0002	0	
empty	1	the data file is empty: no control card
garbage	1	control card field IJOB (columns 1-5) is not an integer
folder	1	cannot open the data file: Is a directory
short	1	the data file ended before the end card
zircon	0	
LINES
diff "$work/odd.expected" "$work/odd.lines" || fail "lines of the odd decks"

# A file of a deck that cannot be written is the deck's status 1 and its reason; the other files
# of the deck are written.
mkdir -p "$work/blocked/halite/TELWORN.OUT"
s=0
"$telworn" --out "$work/blocked" --vld "$vld" "$source_dir/examples/halite.dat" >"$work/blocked.txt" || s=$?
[ "$s" -eq 1 ] || fail "status $s of a deck whose listing cannot be written"
[ "$(cut -f1,2,4 "$work/blocked.txt")" = "$(printf 'halite\t1\tcannot create TELWORN.OUT: Is a directory')" ] ||
  fail "line of a deck whose listing cannot be written: $(cat "$work/blocked.txt")"
cmp -s "$work/blocked/halite/DATAFILE.OUT" "$work/forward/halite/DATAFILE.OUT" || fail "data-bank deck beside a listing not written"

# --decks lists where each deck of each file lies, as --out splits them, and evaluates nothing.
halite=$(wc -c <"$source_dir/examples/halite.dat")
quartz=$(wc -c <"$source_dir/examples/quartz.dat")
(cd "$work" && "$telworn" --decks two.dat missing.dat empty.dat folder.dat short.dat) >"$work/decks.txt"
printf '1\t0\t%d\n1\t%d\t%d\n3\t0\t0\n5\t0\t%d\n' "$halite" "$halite" "$quartz" "$(wc -c <"$work/short.dat")" \
  | diff - "$work/decks.txt" || fail "--decks"
[ ! -e "$work/TELWORN.OUT" ] || fail "--decks evaluated a deck"

# Wrong command lines.
s=0; "$telworn" --out "$work/x" 2>/dev/null || s=$?; [ "$s" -eq 2 ] || fail "--out without decks: status $s"
s=0; "$telworn" a.dat b.dat 2>/dev/null || s=$?; [ "$s" -eq 2 ] || fail "two decks without --out: status $s"
s=0; "$telworn" --out "$work/x" --json TELWORN.OUT a.dat 2>/dev/null || s=$?; [ "$s" -eq 2 ] || fail "--json TELWORN.OUT: status $s"
s=0; "$telworn" --decks 2>/dev/null || s=$?; [ "$s" -eq 2 ] || fail "--decks without files: status $s"
s=0; "$telworn" --decks --out "$work/x" a.dat 2>/dev/null || s=$?; [ "$s" -eq 2 ] || fail "--decks with --out: status $s"
echo "many-deck test passed"
