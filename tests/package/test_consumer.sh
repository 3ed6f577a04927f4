#!/usr/bin/env bash
# Installs the build into a temporary prefix, then configures, builds and runs the example program
# of examples/api, which finds the installed TELWORN with find_package(telworn) and links
# telworn::telworn, on an example deck.
set -euo pipefail
source_dir=$1
build_dir=$2
compiler=$3
link_flags=${4:-}  # the sanitizers' runtime for a sanitized build
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --install "$build_dir" --prefix "$work/prefix" >/dev/null
cmake -S "$source_dir/examples/api" -B "$work/build" -DCMAKE_PREFIX_PATH="$work/prefix" \
  -DCMAKE_CXX_COMPILER="$compiler" -DCMAKE_EXE_LINKER_FLAGS="$link_flags" >"$work/configure.txt" 2>&1 ||
  { cat "$work/configure.txt"; exit 1; }
cmake --build "$work/build" >"$work/build.txt" 2>&1 || { cat "$work/build.txt"; exit 1; }
cd "$source_dir/examples"
out=$("$work/build/evaluate" --vld "$work/prefix/share/telworn/TELWORNF.VLD" corundum.dat)
[ "$out" = "corundum.dat: status 0, mark S, 0 findings" ] || { echo "the example program printed: $out"; exit 1; }
echo "consumer test passed"
