#!/usr/bin/env bash
# The shared library exports the interface and nothing else, needs no stand-in
# library, and leaves undefined exactly the host and IA symbols that
# docs/API.md lists for a firmware build to provide.
#   check_exports.sh LIBRARY API_DOC
lib="$1"
doc="$2"
syms=$(nm -DC --defined-only "$lib") || exit 1
fail=0

# The exported free functions and globals, from the library's version script
# (src/libcalvetta.map); every other export is a member of ISensorController.
map=$(dirname "$0")/../src/libcalvetta.map
free=$(sed -n '/global:/,/local:/p' "$map" | tr ';' '\n' | sed -e 's/extern "C++"//' -e 's/[{}"*]//g' \
       -e 's/()//' -e 's/^ *//' -e 's/ *$//' | grep -v -e '^$' -e ':' -e 'ISensorController')
names=$(echo "$syms" | awk '{$1=""; $2=""; sub(/^  /, ""); print}' | sed 's/(.*//')
for want in $free 'ISensorController::init' 'ISensorController::setParameters' 'ISensorController::m_nPassKeycmd'; do
  echo "$names" | grep -qx -- "$want" || { echo "missing export: $want"; fail=1; }
done
echo "$names" | while read -r name; do
  case "$name" in ISensorController::*) continue ;; esac
  echo "$free" | tr ' \n' '\n\n' | grep -qx -- "$name" || { echo "unexpected export: $name"; exit 1; }
done || fail=1

if readelf -d "$lib" | grep -E 'NEEDED.*(norvhost|iasim|videosim)'; then
  echo "the library needs a stand-in library"
  fail=1
fi

# Undefined and unversioned: the platform's symbols (and TinyXML's, which has no
# versions), compared both ways with the list of the reference.
wanted=$(sed -n '/<!-- host symbols/,/<!-- end of host symbols/p' "$doc" | grep -o '`[^`/]*`' | tr -d '`' |
         sed 's/(.*//' | sort -u)
needed=$(nm -DC --undefined-only "$lib" | awk '$1 == "U" {$1 = ""; sub(/^ /, ""); print}' | grep -v '@' |
         grep -v -e '^TiXml' -e '^vtable for TiXml' | sed -e 's/\[abi:[^]]*\]//g' -e 's/(.*//' | sort -u)
missing=$(comm -23 <(echo "$needed") <(echo "$wanted"))
extra=$(comm -13 <(echo "$needed") <(echo "$wanted"))
[ -z "$missing" ] || { echo "symbols the library needs that $doc does not list:"; echo "$missing"; fail=1; }
[ -z "$extra" ] || { echo "symbols $doc lists that the library does not need:"; echo "$extra"; fail=1; }
exit $fail
