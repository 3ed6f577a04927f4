#!/usr/bin/env bash
# Builds TELWORN and evaluates an example deck with the shipped auxiliary files. The listing,
# the data-bank deck and the form page are written into examples/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake -S . -B build >/dev/null
cmake --build build -j "$(nproc)" --target telworn
deck=${1:-corundum.dat}
cd examples
../build/telworn "$deck" </dev/null
echo
echo "Listing: examples/TELWORN.OUT   Data-bank deck: examples/DATAFILE.OUT"
