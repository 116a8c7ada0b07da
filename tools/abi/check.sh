#!/usr/bin/env bash
# Compares the built library's ABI with the committed baseline of its
# architecture (abi/libcalvetta.so.N.ARCH.abi) with abidiff; fails on any
# difference, compatible or not. A deliberate change regenerates the
# baseline (tools/abi/update.sh) in the same commit; a change that breaks
# hosts built before it also moves the SONAME's version (CALVETTA_SOVERSION).
#   check.sh LIBRARY BASELINE SOURCE_DIR
set -euo pipefail
lib=$1 baseline=$2 src=$3
here=$(cd "$(dirname "$0")" && pwd)
dir=$(mktemp -d "${TMPDIR:-/tmp}/calvetta-abi-XXXXXX")
trap 'rm -rf "$dir"' EXIT
[ -r "$baseline" ] || { echo "no ABI baseline $baseline; make it with: bash $here/update.sh BUILD_DIR"; exit 1; }
cat "$baseline" >"$dir/baseline.abi"
bash "$here/abi.sh" "$lib" "$src" >"$dir/current.abi"
status=0
report=$(abidiff --harmless "$dir/baseline.abi" "$dir/current.abi" 2>&1) || status=$?
if [ "$status" -ne 0 ] || grep -q . <<<"$report"; then
  echo "$report" | head -80
  echo "the ABI of $lib differs from $baseline (abidiff status $status)."
  echo "A deliberate change: bash $here/update.sh BUILD_DIR (and a break moves CALVETTA_SOVERSION)."
  exit 1
fi
echo "ABI of $(basename "$lib") matches $(basename "$baseline")"
