#!/usr/bin/env bash
# The Debian package of the build passes lintian without an error. Skipped (status 77) when
# lintian or dpkg-deb is not installed.
set -euo pipefail
build_dir=$1
for tool in lintian dpkg-deb; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool not found"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && cpack --config "$build_dir/CPackConfig.cmake" -G DEB -B "$work/pkg" >cpack.txt 2>&1) ||
  { cat "$work/cpack.txt"; exit 1; }
package=$(ls "$work"/pkg/telworn_*.deb)
# Status 1 is also given for errors only; 2 and above is lintian failing to run.
status=0
lintian "$package" >"$work/lintian.txt" 2>&1 || status=$?
cat "$work/lintian.txt"
[ "$status" -le 1 ] || { echo "lintian failed to run (status $status)"; exit 1; }
if [ "$status" -ne 0 ] || grep -q '^E: ' "$work/lintian.txt"; then
  echo "lintian reports errors"
  exit 1
fi
dpkg-deb -f "$package" Depends | grep -q 'python3, parallel' || { echo "Depends lacks python3, parallel"; exit 1; }
echo "lintian test passed"
