#!/usr/bin/env bash
# Builds TELWORN, writes a deck from a CIF with telworn-import and evaluates it with the shipped
# auxiliary files. The deck is written into build/, the listing and the data-bank deck into
# examples/. Options after the CIF go to telworn-import.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cif=$(realpath "${1:-tests/import/data/real/magnesite_bromiley2007.cif}")
shift || true
cmake -S . -B build >/dev/null
cmake --build build -j "$(nproc)" --target telworn telworn-import
deck=build/$(basename "${cif%.*}").dat
build/telworn-import "$@" "$cif" > "$deck"
cd examples
../build/telworn "../$deck" </dev/null
echo
echo "Deck: $deck   Listing: examples/TELWORN.OUT   Data-bank deck: examples/DATAFILE.OUT"
