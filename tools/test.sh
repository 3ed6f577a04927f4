#!/usr/bin/env bash
# Builds TELWORN and runs the whole test suite. With --sanitize the build has the address and
# undefined-behaviour sanitizers on (in build-sanitize/); with --compiler CXX it is built by that
# C++ compiler (in build-CXX/, e.g. `--compiler clang++` in build-clang++/).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
build=build
options=()
while [ $# -gt 0 ]; do
  case $1 in
    --sanitize) build=$build-sanitize; options+=(-DTELWORN_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug) ;;
    --compiler) build=$build-$2; options+=(-DCMAKE_CXX_COMPILER="$2"); shift ;;
    *) echo "usage: tools/test.sh [--sanitize] [--compiler CXX]" >&2; exit 2 ;;
  esac
  shift
done
cmake -S . -B "$build" "${options[@]}" >/dev/null
cmake --build "$build" -j "$(nproc)"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
