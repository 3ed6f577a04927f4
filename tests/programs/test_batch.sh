#!/usr/bin/env bash
# The batch tool over the example decks: every deck's folder holds what a single run of the deck
# writes, the summary has a row per deck in the order given, a file of several decks is split,
# and a deck that hangs or crashes is a row with its status that does not stop the batch.
set -euo pipefail
source_dir=$1
build_dir=$2
batch="$build_dir/telworn-batch"
telworn="$build_dir/telworn"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export SOURCE_DATE_EPOCH=946684800
fail() { echo "FAIL: $*"; exit 1; }

vld="$source_dir/examples/TELWORNF.VLD"
decks=()
for d in "$source_dir"/examples/*.dat; do decks+=("$d"); done

# A batch over the examples; each folder equals a single run of its deck.
status=0
"$batch" -j 4 --vld "$vld" --out "$work/out" "${decks[@]}" >"$work/batch.txt" 2>&1 || status=$?
mkdir "$work/single"
expected_status=0
for d in "${decks[@]}"; do
  name=$(basename "$d" .dat)
  rm -f "$work/single"/*
  cp "$d" "$work/single/deck.dat"
  s=0
  (cd "$work/single" && "$telworn" --vld "$vld" --json summary.json deck.dat </dev/null >/dev/null 2>&1) || s=$?
  [ "$s" -eq 0 ] || expected_status=1
  for f in TELWORN.OUT DATAFILE.OUT summary.json; do
    cmp -s "$work/single/$f" "$work/out/$name/$f" || fail "$name: $f differs from a single run"
  done
  [ "$(cut -d' ' -f1 "$work/out/$name/finished")" = "$s" ] || fail "$name: status differs from a single run ($s)"
done
[ "$status" -eq "$expected_status" ] || fail "batch status $status, single runs say $expected_status"

# One row per deck, in the order given, with the summary's fields.
/usr/bin/python3 - "$work/out/summary.csv" "${decks[@]}" <<'EOF' || fail "summary.csv"
import csv, json, os, sys
rows = list(csv.DictReader(open(sys.argv[1])))
names = [os.path.splitext(os.path.basename(d))[0] for d in sys.argv[2:]]
assert [r["deck"] for r in rows] == names, [r["deck"] for r in rows]
folder = os.path.dirname(sys.argv[1])
for r in rows:
    s = json.load(open(os.path.join(folder, r["deck"], "summary.json")))
    assert r["identifier"] == s["identifier"] and r["identifier"], r
    assert r["quality_mark"] == (s["qualityMark"] or ""), r
    assert r["exit_status"] in ("0", "1"), r
    assert float(r["seconds"]) >= 0, r
EOF

# A file of several decks one after another is split at each control card.
cat "$source_dir/examples/halite.dat" "$source_dir/examples/quartz.dat" >"$work/two.dat"
"$batch" -j 2 --vld "$vld" --out "$work/split" "$work/two.dat" >/dev/null 2>&1 || true
cmp -s "$work/split/two-0001/TELWORN.OUT" "$work/out/halite/TELWORN.OUT" || fail "first deck of two.dat"
cmp -s "$work/split/two-0002/TELWORN.OUT" "$work/out/quartz/TELWORN.OUT" || fail "second deck of two.dat"

# A deck that hangs or crashes is a row with its status; the others are evaluated.
cat >"$work/fake" <<EOF
#!/usr/bin/env bash
deck=\${@: -1}
grep -q HANG "\$deck" && exec sleep 60
grep -q CRASH "\$deck" && kill -SEGV \$\$
exec "$telworn" "\$@"
EOF
chmod +x "$work/fake"
sed '2s/^/HANG/' "$source_dir/examples/halite.dat" >"$work/hang.dat"
sed '2s/^/CRASH/' "$source_dir/examples/halite.dat" >"$work/crash.dat"
status=0
"$batch" -j 3 --timeout 2 --telworn "$work/fake" --vld "$vld" --out "$work/bad" \
  "$work/hang.dat" "$work/crash.dat" "$source_dir/examples/quartz.dat" >/dev/null 2>&1 || status=$?
[ "$status" -eq 1 ] || fail "a batch with a hanging and a crashing deck ended with status $status"
/usr/bin/python3 - "$work/bad/summary.csv" <<'EOF' || fail "rows of the failed decks"
import csv, sys
rows = {r["deck"]: r for r in csv.DictReader(open(sys.argv[1]))}
assert rows["hang"]["exit_status"] == "timeout", rows["hang"]
assert rows["crash"]["exit_status"] == "signal 11", rows["crash"]
assert rows["quartz"]["exit_status"] == "0" and rows["quartz"]["identifier"], rows["quartz"]
EOF

# --resume leaves finished decks alone: a program that would fail every deck changes nothing.
printf '#!/bin/sh\nexit 3\n' >"$work/broken" && chmod +x "$work/broken"
cp "$work/bad/quartz/finished" "$work/quartz.finished"
"$batch" --resume --telworn "$work/broken" --vld "$vld" --out "$work/bad" \
  "$work/hang.dat" "$work/crash.dat" "$source_dir/examples/quartz.dat" >/dev/null 2>&1 || true
cmp -s "$work/bad/quartz/finished" "$work/quartz.finished" || fail "--resume ran a finished deck again"

# Wrong command lines.
s=0; "$batch" --out "$work/x" 2>/dev/null || s=$?; [ "$s" -eq 2 ] || fail "no decks: status $s"
s=0; "$batch" --vld "$vld" --out "$work/x" "$work/missing.dat" 2>/dev/null || s=$?; [ "$s" -eq 2 ] || fail "missing deck: status $s"
echo "batch test passed"
