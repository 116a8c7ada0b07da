#!/usr/bin/env bash
# After a deliberate change of the interface: writes the ABI baseline of each
# given build's architecture (abi/libcalvetta.so.N.ARCH.abi) and, from an
# amd64 build, the symbols template packaging/libcalvettaN.symbols (symbols
# it held keep their version, new ones get the project's). Review the diff,
# and when the change breaks hosts built before it, raise CALVETTA_SOVERSION
# first (the baseline, the template and the package are named after it).
#   update.sh BUILD_DIR...   e.g. update.sh build/plain build/armhf
set -euo pipefail
src=$(cd "$(dirname "$0")/../.." && pwd)
for build in "$@"; do
  lib=$(ls "$build"/src/libcalvetta.so.*.* | head -1)
  soname=$(readelf -d "$lib" | sed -n 's/.*SONAME.*\[\(.*\)\]/\1/p')
  version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
  case "$(readelf -h "$lib" | sed -n 's/^ *Machine: *//p')" in
    *X86-64*) arch=amd64 ;;
    ARM) arch=armhf ;;
    *) echo "$lib: an architecture without a baseline"; exit 1 ;;
  esac
  bash "$src/tools/abi/abi.sh" "$lib" "$src" >"$src/abi/$soname.$arch.abi"
  echo "wrote abi/$soname.$arch.abi"
  [ "$arch" = amd64 ] || continue
  package=libcalvetta${soname#libcalvetta.so.}
  template=$src/packaging/$package.symbols
  old=$(cat "$template" 2>/dev/null || true)
  {
    echo "$soname $package #MINVER#"
    echo "* Build-Depends-Package: libcalvetta-dev"
    nm -D --defined-only "$lib" | awk '{print $3}' | LC_ALL=C sort -u | while read -r sym; do
      demangled=$(c++filt <<<"$sym")
      if [ "$demangled" = "$sym" ]; then
        lines=(" $sym@Base")
      elif [[ $demangled == *long* ]]; then
        # INT64 is long on 64-bit targets, long long on 32-bit ones.
        lines=(" (c++|arch-bits=64)\"$demangled@Base\"" " (c++|arch-bits=32)\"${demangled//long/long long}@Base\"")
      else
        lines=(" (c++)\"$demangled@Base\"")
      fi
      for line in "${lines[@]}"; do
        was=$(grep -F -- "$line " <<<"$old" | head -1 | awk '{print $NF}' || true)
        echo "$line ${was:-$version}"
      done
    done | LC_ALL=C sort -u
  } >"$template"
  echo "wrote packaging/$package.symbols"
done
