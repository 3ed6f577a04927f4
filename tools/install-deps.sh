#!/usr/bin/env bash
# Installs with apt-get what building and testing TELWORN needs and a fresh machine may lack.
# Only Debian's packages are used; nothing is fetched from anywhere else.
set -euo pipefail
# gemmi-dev, tao-pegtl-dev, libstb-dev: gemmi's C++ headers for the CIF export; gemmi (the command,
# for `gemmi validate`), python3-jsonschema, python3-pil and librsvg2-bin check the exports;
# cod-tools (cif_cod_check) and python3-pycifrw check the CIF export as well (python3-pycifrw also
# reads the CIF 2.0 files of the import's oracle);
# dpkg-dev builds the Debian package; parallel runs the batch tool; libbenchmark-dev and time
# serve the benchmarks; clang and libclang-rt-14-dev build the fuzzers and the clang build;
# pybind11-dev, python3-dev and python3-pytest build and test the Python module; libcli11-dev is
# the programs' command line, help2man makes their manual pages, lintian and util-linux (script)
# serve the package and console tests.
packages=(g++ cmake make dpkg-dev libgtest-dev gfortran python3 python3-cctbx python3-gemmi python3-spglib
          python3-periodictable gemmi-dev tao-pegtl-dev libstb-dev gemmi python3-jsonschema python3-pil librsvg2-bin
          parallel libbenchmark-dev time clang libclang-rt-14-dev
          pybind11-dev python3-dev python3-pytest cod-tools python3-pycifrw libcli11-dev help2man lintian util-linux)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi
