#!/usr/bin/env bash
# telworn-index as a program: its statuses, the JSON against its schema, and a deck without a
# cell that goes through --deck to a full evaluation with the M(N) the table reported.
set -euo pipefail
source_dir=$(cd "$1" && pwd)
build_dir=$(cd "$2" && pwd)
index="$build_dir/telworn-index"
telworn="$build_dir/telworn"
vld="$source_dir/examples/TELWORNF.VLD"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export SOURCE_DATE_EPOCH=946684800
fail() { echo "FAIL: $*"; exit 1; }

# Wrong command lines: status 2.
for args in "" "--systems XZ deck" "--wavelength -1 deck" "--bogus deck" "a b"; do
  s=0; "$index" --vld "$vld" $args >/dev/null 2>&1 || s=$?
  [ "$s" -eq 2 ] || fail "'$args' gave status $s, not 2"
done

# Bad input: status 1 and a message naming the fault.
printf '4.66 10\n2.85 20\n2.43 100\n2.33 1\n2.02 50\n' >"$work/five.txt"
printf '4.66 10\n2.85 20\n2.85 100\n2.33 1\n2.02 50\n1.65 9\n' >"$work/duplicate.txt"
printf '4.66 10\n-2.85 20\n' >"$work/negative.txt"
for f in five:"at least 6" duplicate:"same d-spacing" negative:"must be positive"; do
  name=${f%%:*}; want=${f#*:}
  s=0; "$index" --vld "$vld" "$work/$name.txt" >"$work/out" 2>"$work/err" || s=$?
  [ "$s" -eq 1 ] || fail "$name gave status $s, not 1"
  grep -q "$want" "$work/err" || fail "$name: no message '$want': $(cat "$work/err")"
done

# A list of 2-theta values, with JSON valid against the schema.
"$index" --vld "$vld" --two-theta --json "$work/quartz.json" "$source_dir/tests/indexing/data/cases/hexagonal_quartz.txt" >"$work/table"
grep -q "hexagonal" <(sed -n 2p "$work/table") || fail "quartz: first solution not hexagonal: $(cat "$work/table")"
/usr/bin/python3 - "$source_dir/schema/telworn-index.schema.json" "$work/quartz.json" <<'PY'
import json, sys, jsonschema
jsonschema.validate(json.load(open(sys.argv[2])), json.load(open(sys.argv[1])))
PY

# The deck without a cell, indexed, then evaluated in full.
cp "$source_dir/examples/spinel.dat" "$work/spinel.dat"
"$index" --vld "$vld" --deck --json "$work/spinel.json" "$work/spinel.dat" >"$work/spinel-indexed.dat" 2>"$work/table"
grep -q "cubic *F *8.08" <(sed -n 2p "$work/table") || fail "spinel: $(cat "$work/table")"
(cd "$work" && "$telworn" --vld "$vld" spinel-indexed.dat </dev/null >/dev/null)
reported=$(/usr/bin/python3 -c "import json; print('%.1f' % json.load(open('$work/spinel.json'))['solutions'][0]['M20'])")
evaluated=$(iconv -f CP437 "$work/TELWORN.OUT" | grep -m1 " M(" | sed 's/.*) = *\([0-9.]*\).*/\1/')
[ "$reported" = "$evaluated" ] || fail "spinel: M(N) $reported reported, $evaluated evaluated"
grep -q "INPUT CELL COULD NOT INDEX" "$work/TELWORN.OUT" && fail "spinel: the cell indexes no line"
echo "ok"
