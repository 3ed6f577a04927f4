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
  echo "$name,$s" >>"$work/single-statuses"
done
[ "$status" -eq "$expected_status" ] || fail "batch status $status, single runs say $expected_status"

# One row per deck, in the order given, with the summary's fields.
/usr/bin/python3 - "$work/out/summary.csv" "$work/single-statuses" "${decks[@]}" <<'EOF' || fail "summary.csv"
import csv, json, os, sys
import pandas
rows = list(csv.DictReader(open(sys.argv[1])))
names = [os.path.splitext(os.path.basename(d))[0] for d in sys.argv[3:]]
assert [r["deck"] for r in rows] == names, [r["deck"] for r in rows]
statuses = dict(line.strip().split(",") for line in open(sys.argv[2]))
folder = os.path.dirname(sys.argv[1])
for r in rows:
    s = json.load(open(os.path.join(folder, r["deck"], "summary.json")))
    assert r["identifier"] == s["identifier"] and r["identifier"], r
    assert r["quality_mark"] == (s["qualityMark"] or ""), r
    assert r["exit_status"] == statuses[r["deck"]], r
    assert float(r["seconds"]) >= 0, r
    cell = s["cells"]["refined"] or s["cells"]["input"]
    if cell:
        assert [float(r[k]) for k in ("a", "b", "c", "alpha", "beta", "gamma")] == \
            [cell[k] for k in ("a", "b", "c", "alpha", "beta", "gamma")], r
        assert float(r["reduced_volume"]) == s["cells"]["reduced"]["volume"], r
    if s["spaceGroup"]["number"] is not None:
        assert r["space_group_number"] == str(s["spaceGroup"]["number"]), r
    names = "; ".join(n for n in (s["names"]["systematic"], s["names"]["mineral"]) if n)
    assert (r["names"], r["crystal_system"], r["space_group"]) == \
        (names, s["crystalSystem"]["code"] or "", s["spaceGroup"]["punched"] or ""), r
    assert (int(r["warnings"]), int(r["errors"])) == (s["counts"]["warnings"], s["counts"]["errors"]), r
    fom = s["figuresOfMerit"]
    if fom:
        assert (float(r["M_N"]), int(r["N_M"]), float(r["F_N"]), int(r["N_F"])) == \
            (fom["M"]["value"], fom["M"]["N"], fom["F"]["value"], fom["F"]["N"]), r
    # Integers are written as integers.
    for k in ("space_group_number", "warnings", "errors", "N_M", "N_F"):
        assert "." not in r[k], (k, r)
# The column names serve a dataframe query.
assert len(pandas.read_csv(sys.argv[1]).query("M_N > 10 and N_M >= 10")) > 0
EOF

# A file of several decks one after another is split at each control card.
cat "$source_dir/examples/halite.dat" "$source_dir/examples/quartz.dat" >"$work/two.dat"
"$batch" -j 2 --vld "$vld" --out "$work/split" "$work/two.dat" >/dev/null 2>&1 || true
cmp -s "$work/split/two-0001/TELWORN.OUT" "$work/out/halite/TELWORN.OUT" || fail "first deck of two.dat"
cmp -s "$work/split/two-0002/TELWORN.OUT" "$work/out/quartz/TELWORN.OUT" || fail "second deck of two.dat"

# A deck that hangs or crashes its process is a row with its status; the other decks of the same
# process are evaluated. The fake program evaluates deck by deck as telworn --out does, and hangs
# or dies at a marked deck.
cat >"$work/fake" <<EOF
#!/usr/bin/env bash
options=()
while [ "\$#" -gt 0 ]; do
  case \$1 in
    --out|--vld|--json) options+=("\$1" "\$2"); shift 2 ;;
    --rows) options+=("\$1"); shift ;;
    --version) echo fake; exit 0 ;;
    --decks) exec "$telworn" "\$@" ;;
    *) break ;;
  esac
done
for deck in "\$@"; do
  grep -q HANG "\$deck" && exec sleep 60
  grep -q CRASH "\$deck" && kill -SEGV \$\$
  "$telworn" "\${options[@]}" "\$deck"
done
EOF
chmod +x "$work/fake"
sed '2s/^/HANG/' "$source_dir/examples/halite.dat" >"$work/hang.dat"
sed '2s/^/CRASH/' "$source_dir/examples/halite.dat" >"$work/crash.dat"
: >"$work/empty.dat"
head -c 2000 "$telworn" >"$work/garbage.dat"  # the bytes of a program
mkdir "$work/unreadable.dat"
bad=("$source_dir/examples/zircon.dat" "$work/hang.dat" "$source_dir/examples/rutile.dat" "$work/crash.dat"
     "$source_dir/examples/quartz.dat" "$work/empty.dat" "$work/garbage.dat" "$work/unreadable.dat")
status=0
"$batch" -j 1 --timeout 2 --telworn "$work/fake" --vld "$vld" --out "$work/bad" "${bad[@]}" >/dev/null 2>&1 || status=$?
[ "$status" -eq 1 ] || fail "a batch with a hanging and a crashing deck ended with status $status"
/usr/bin/python3 - "$work/bad/summary.csv" <<'EOF' || fail "rows of the failed decks"
import csv, sys
rows = [(r["deck"], r["exit_status"], r["reason"]) for r in csv.DictReader(open(sys.argv[1]))]
assert rows == [
    ("zircon", "0", ""),
    ("hang", "timeout", "timeout after 2 s"),
    ("rutile", "0", ""),
    ("crash", "signal 11", "signal 11"),
    ("quartz", "0", ""),
    ("empty", "1", "the data file is empty: no control card"),
    ("garbage", "1", "control card field IJOB (columns 1-5) is not an integer"),
    ("unreadable", "1", "cannot open the data file: Is a directory"),
], rows
EOF
for name in zircon rutile quartz; do
  cmp -s "$work/bad/$name/TELWORN.OUT" "$work/out/$name/TELWORN.OUT" || fail "$name beside a crash differs"
done

# --resume leaves decks alone that were evaluated as they are now, and reruns a changed one: a
# program that fails every deck changes only the rows of the changed deck and of the file that
# cannot be read (never taken as done).
printf '#!/bin/sh\n[ "$1" = --version ] && echo fake && exit 0\nexit 3\n' >"$work/broken" && chmod +x "$work/broken"
cp "$work/bad/zircon/TELWORN.OUT" "$work/zircon.listing"
sed -i '2s/^/CHANGED/' "$work/hang.dat"
"$batch" --resume --telworn "$work/broken" --vld "$vld" --out "$work/bad" "${bad[@]}" >/dev/null 2>&1 || true
cmp -s "$work/bad/zircon/TELWORN.OUT" "$work/zircon.listing" || fail "--resume ran a finished deck again"
/usr/bin/python3 - "$work/bad/summary.csv" <<'EOF' || fail "rows after --resume"
import csv, sys
rows = {r["deck"]: (r["exit_status"], r["reason"]) for r in csv.DictReader(open(sys.argv[1]))}
assert rows["zircon"] == ("0", ""), rows
assert rows["crash"] == ("signal 11", "signal 11"), rows
assert rows["hang"] == ("3", "telworn ended with status 3 before this deck"), rows
assert rows["unreadable"][0] == "3", rows
EOF

# Wrong command lines: status 2 and the batch's own message.
for args in "--out $work/x" "--vld $vld --out $work/x $work/missing.dat" "-j abc --out $work/x $work/empty.dat" \
            "--frobnicate --out $work/x $work/empty.dat" "--timeout 0 --out $work/x $work/empty.dat"; do
  s=0; "$batch" $args 2>"$work/err.txt" || s=$?
  [ "$s" -eq 2 ] || fail "$args: status $s"
  grep -q "^telworn-batch: " "$work/err.txt" || fail "$args: $(cat "$work/err.txt")"
done
"$batch" --version | grep -q "^telworn-batch [0-9]" || fail "--version"
"$batch" --help | grep -q -- "--resume" || fail "--help"
echo "batch test passed"
