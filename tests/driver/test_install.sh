#!/usr/bin/env bash
# Installs the build into a temporary prefix (and once more with DESTDIR staging), then
# evaluates an example deck from an empty folder, with --vld and without, and compares the listing and the
# data-bank deck with a run from examples/.
set -euo pipefail
source_dir=$1
build_dir=$2
deck=${3:-corundum.dat}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export SOURCE_DATE_EPOCH=946684800

cmake --install "$build_dir" --prefix "$work/prefix" >/dev/null
vld="$work/prefix/share/telworn/TELWORNF.VLD"
for f in $(cat "$vld"); do
  [ -f "$f" ] || { echo "installed list names a missing file: $f"; exit 1; }
done

# Each program has its manual page; the JSON summary's schema is beside the auxiliary files.
for program in telworn telworn-import telworn-batch telworn-fmt; do
  if command -v help2man >/dev/null; then
    zcat "$work/prefix/share/man/man1/$program.1.gz" | grep -q "^\.TH ${program^^} " ||
      { echo "no manual page for $program"; exit 1; }
  fi
done
[ -f "$work/prefix/share/telworn/telworn-summary.schema.json" ] || { echo "the schema is not installed"; exit 1; }

mkdir "$work/empty" "$work/reference"
cp "$source_dir/examples/$deck" "$work/empty/"
(cd "$work/empty" && "$work/prefix/bin/telworn" --vld "$vld" "$deck" </dev/null >console.txt) \
  || { echo "installed run failed"; cat "$work/empty/console.txt"; exit 1; }

cp "$source_dir/examples/$deck" "$source_dir/examples/TELWORNF.VLD" "$work/reference/"
sed -i "s|^\.\./data/|$source_dir/data/|" "$work/reference/TELWORNF.VLD"
(cd "$work/reference" && "$build_dir/telworn" "$deck" </dev/null >console.txt)
for f in TELWORN.OUT DATAFILE.OUT; do
  cmp "$work/empty/$f" "$work/reference/$f" || { diff "$work/empty/$f" "$work/reference/$f" | head; exit 1; }
done

# The installed import makes a deck that the installed program evaluates.
cif="$source_dir/tests/import/data/real/magnesite_bromiley2007.cif"
(cd "$work/empty" && "$work/prefix/bin/telworn-import" "$cif" >magnesite.dat 2>import.txt &&
  "$work/prefix/bin/telworn" --vld "$vld" magnesite.dat </dev/null >/dev/null) ||
  { echo "installed import and evaluation failed"; cat "$work/empty/import.txt"; exit 1; }

# A list with relative names serves from any folder: they are relative to the list.
(cd "$work/empty" && "$build_dir/telworn" --vld "$source_dir/examples/TELWORNF.VLD" "$deck" </dev/null >relative.txt) \
  || { echo "run with the examples' list failed"; cat "$work/empty/relative.txt"; exit 1; }
cmp "$work/empty/TELWORN.OUT" "$work/reference/TELWORN.OUT"

# Without --vld and without a list in the folder, the installed list serves, and the console says so.
(cd "$work/empty" && rm -f TELWORN.OUT DATAFILE.OUT && "$work/prefix/bin/telworn" "$deck" </dev/null >installed.txt) ||
  { echo "a run with the installed list failed"; cat "$work/empty/installed.txt"; exit 1; }
grep -q "the installed list $vld is used" "$work/empty/installed.txt" ||
  { echo "installed list not named"; cat "$work/empty/installed.txt"; exit 1; }
for f in TELWORN.OUT DATAFILE.OUT; do cmp "$work/empty/$f" "$work/reference/$f"; done

# Staged for a package: the files land below DESTDIR, the list names the final place.
DESTDIR="$work/stage" cmake --install "$build_dir" --prefix /opt/telworn >/dev/null
grep -qx "/opt/telworn/share/telworn/zam_names.dat" "$work/stage/opt/telworn/share/telworn/TELWORNF.VLD"
[ -x "$work/stage/opt/telworn/bin/telworn" ]

# The Debian package holds the same install, its list naming /usr.
(cd "$work" && cpack --config "$build_dir/CPackConfig.cmake" -G DEB -B "$work/pkg" >/dev/null)
package=$(ls "$work"/pkg/telworn_*.deb)
contents=$(dpkg-deb -c "$package")
grep -q '\./usr/bin/telworn$' <<<"$contents"
mkdir "$work/unpacked" && dpkg-deb -x "$package" "$work/unpacked"
grep -qx /usr/share/telworn/minerals.dat "$work/unpacked/usr/share/telworn/TELWORNF.VLD"
echo "install test passed"
