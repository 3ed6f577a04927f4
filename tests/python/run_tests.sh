#!/usr/bin/env bash
# Installs the build into a temporary prefix and runs the Python module's tests with Debian's
# python3 on the installed module, from an empty folder.
set -euo pipefail
source_dir=$1
build_dir=$2
python=${3:-/usr/bin/python3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$build_dir" --prefix "$work/prefix" >/dev/null
site=$("$python" -c 'import sys; print(f"lib/python{sys.version_info[0]}.{sys.version_info[1]}/dist-packages")')
cd "$work"
TELWORN_SOURCE_DIR=$source_dir TELWORN_BINARY_DIR=$build_dir TELWORN_PREFIX=$work/prefix \
  PYTHONPATH="$work/prefix/$site" PYTHONDONTWRITEBYTECODE=1 \
  "$python" -m pytest -q -p no:cacheprovider "$source_dir/tests/python"
