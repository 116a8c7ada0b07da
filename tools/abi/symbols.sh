#!/usr/bin/env bash
# Makes the symbols control file of the library package for one architecture
# from packaging/libcalvettaN.symbols (dpkg-gensymbols' template, tags for
# what differs between architectures) and fails when the library's exports
# differ from it in any way: a symbol added, lost or changed.
#   symbols.sh LIBRARY TEMPLATE VERSION DEB_ARCH OUT
set -euo pipefail
lib=$1 template=$2 version=$3 arch=$4 out=$5
package=$(basename "$template" .symbols)
dir=$(mktemp -d "${TMPDIR:-/tmp}/calvetta-symbols-XXXXXX")
trap 'rm -rf "$dir"' EXIT
# dpkg-gensymbols reads the package's control file from the current directory.
mkdir -p "$dir/debian"
printf 'Source: calvetta\n\nPackage: %s\nArchitecture: any\n' "$package" >"$dir/debian/control"
lib=$(realpath "$lib")
cp "$template" "$dir/template"
(cd "$dir" && dpkg-gensymbols -c4 -p"$package" -v"$version" -a"$arch" -e"$lib" -I"$dir/template" \
   -O"$dir/symbols") || {
  echo "the exports of $lib differ from $template (above); after a deliberate change of the interface:"
  echo "  bash tools/abi/update.sh BUILD_DIR"
  exit 1
}
cat "$dir/symbols" >"$out"
