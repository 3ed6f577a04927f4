#!/usr/bin/env bash
# Every program's command line behaves the same way: --help and --version on standard output with
# status 0, a wrong option as one line on standard error with status 2, --opt=value as --opt value,
# `--` ending the options, and `-` for standard output (standard input for the import).
set -euo pipefail
source_dir=$1
build_dir=$2
version=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export SOURCE_DATE_EPOCH=946684800
fail() { echo "FAIL: $*"; exit 1; }

# run PROGRAM ARGS...: sets status, out and err.
run() {
  status=0
  "$@" >"$work/out" 2>"$work/err" </dev/null || status=$?
  out=$(cat "$work/out")
  err=$(cat "$work/err")
}

for program in telworn telworn-fmt telworn-import telworn-probe; do
  exe="$build_dir/$program"
  run "$exe" --help
  [ "$status" -eq 0 ] && [ -z "$err" ] || fail "$program --help: status $status, stderr '$err'"
  [[ "$out" == "usage: $program "* ]] || fail "$program --help does not start with its usage: $out"
  run "$exe" --version
  [ "$status" -eq 0 ] && [ "$out" = "$program $version" ] || fail "$program --version: status $status, '$out'"
  for wrong in --no-such-option --no-such-option=1 -Z; do
    run "$exe" "$wrong"
    [ "$status" -eq 2 ] || fail "$program $wrong: status $status"
    [ -z "$out" ] || fail "$program $wrong wrote on standard output: $out"
    [ "$(wc -l <"$work/err")" -eq 1 ] || fail "$program $wrong: not one line on standard error: $err"
    [[ "$err" == "$program: unknown option ${wrong%%=*} ($program --help shows the usage)" ]] ||
      fail "$program $wrong: $err"
  done
done

# A value missing at the end, an option given twice and a value out of its range are one line too.
for args in "telworn --vld" "telworn --cif a --cif b" "telworn-import --run" "telworn-import --run=mixed x.cif" \
            "telworn --rows x.dat"; do
  run $build_dir/$args
  [ "$status" -eq 2 ] && [ "$(wc -l <"$work/err")" -eq 1 ] || fail "$args: status $status, stderr '$err'"
done

# telworn: --opt=value, `--` before a data file named like an option, and each export to standard
# output equal to the file it writes; the console then goes to standard error.
mkdir "$work/run"
cp "$source_dir/examples/corundum.dat" "$work/run/--corundum.dat"
cd "$work/run"
vld="$source_dir/examples/TELWORNF.VLD"
"$build_dir/telworn" --vld "$vld" --cif entry.cif --json summary.json --svg pattern.svg -- --corundum.dat \
  >console.txt 2>stderr.txt || fail "telworn with three exports: $(cat stderr.txt)"
[ ! -s stderr.txt ] || fail "a clean run wrote on standard error: $(cat stderr.txt)"
cp TELWORN.OUT expected.out
for x in cif:entry.cif json:summary.json svg:pattern.svg; do
  option=${x%%:*} file=${x#*:}
  "$build_dir/telworn" "--vld=$vld" "--$option" - -- --corundum.dat >stdout.txt 2>console2.txt ||
    fail "telworn --$option -"
  cmp -s stdout.txt "$file" || fail "telworn --$option - differs from --$option $file"
  cmp -s console2.txt console.txt || fail "telworn --$option -: the console is not on standard error"
  cmp -s TELWORN.OUT expected.out || fail "telworn --$option -: the listing differs"
done

# telworn-fmt and telworn-probe: `--` ends the options, then an item may start with '-'.
[ "$("$build_dir/telworn-fmt" -- '(A3,I3)' --x -7)" = "--x -7" ] || fail "telworn-fmt -- LAYOUT"
"$build_dir/telworn-probe" -- C P 4.0 4.0 4.0 90.0 90.0 90.0 | grep -q '^accepted 1$' || fail "telworn-probe -- ..."

# telworn-import: `-` is standard input, --opt=value as --opt value.
cif="$source_dir/tests/import/data/real/magnesite_bromiley2007.cif"
"$build_dir/telworn-import" --id MAGN001 --run qx "$cif" >from-file.dat 2>/dev/null
"$build_dir/telworn-import" --id=MAGN001 --run=qx - <"$cif" >from-stdin.dat 2>/dev/null
cmp -s from-file.dat from-stdin.dat || fail "telworn-import - differs from telworn-import FILE"
grep -q 'MAGN001' from-stdin.dat || fail "telworn-import --id=MAGN001 not taken"
echo "command-line test passed"
