#!/usr/bin/env bash
# Builds TELWORN and runs the whole test suite. With --sanitize the build has the address and
# undefined-behaviour sanitizers on (in build-sanitize/).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
build=build
options=()
if [ "${1:-}" = "--sanitize" ]; then
  build=build-sanitize
  options=(-DTELWORN_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug)
fi
cmake -S . -B "$build" "${options[@]}" >/dev/null
cmake --build "$build" -j "$(nproc)"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
