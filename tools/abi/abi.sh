#!/usr/bin/env bash
# The ABI of libcalvetta.so.N as abidw describes it from the library's debug
# information, limited to the types of the public headers' interface and
# written without build paths, so two builds of the same interface in any
# directory give the same description.
#   abi.sh LIBRARY SOURCE_DIR > DESCRIPTION
set -euo pipefail
lib=$1 src=$(realpath "$2")
abidw --no-corpus-path --no-comp-dir-path --no-show-locs --drop-private-types \
      --headers-dir "$src/include" --headers-dir "$src/include/platform" "$lib" |
  sed -e "s|path='$src/|path='|g"
