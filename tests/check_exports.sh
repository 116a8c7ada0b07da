#!/usr/bin/env bash
# The shared library exports the interface and nothing else, needs no stand-in
# library, and leaves undefined exactly the host and IA symbols that
# docs/API.md lists for a firmware build to provide. The members of
# ISensorController it exports are exactly those the public part of
# include/ISensorController.h declares.
#   check_exports.sh LIBRARY API_DOC
lib="$1"
doc="$2"
header=$(dirname "$0")/../include/ISensorController.h
syms=$(nm -DC --defined-only "$lib") || exit 1
fail=0

# The exported free functions and globals; every other export is a member of ISensorController.
free="updateDebugLevel g_nDebugLevel g_bEnAssert g_bShoWBeawayFalg g_bShoWFisheyeRotateFlag keyval_str2st
keyval_st2str keyval_correct getFileLen loadFromFile saveToFile keyValFromFile keyValToFile getVersion setVersion
initSysConf uinitSysConf getDetailFieldTou32 getDetailFieldToStr mergeStyle updateStyleTab getDnaStyle doDnaStyle
doCustomizeStyle getNodebyCmdId getDnaValbyCmdId DeleteNode ModifyNodebyCmdId style2KeyVal getFctData
setshowBeawayFalg getshowBeawayFalg setshowFisheyeRotateFlag"
names=$(echo "$syms" | awk '{$1=""; $2=""; sub(/^  /, ""); print}' | sed -e 's/\[abi:[^]]*\]//g' -e 's/(.*//')
# The public members: every name declared between the class's opening and its
# first "private:", comments left out.
public=$(sed -n '/^class CALVETTA_API ISensorController {/,/^private:/p' "$header" | sed 's|//.*||' |
         grep -oE '(~?[A-Za-z_][A-Za-z0-9_]*\(|static [^;(]* (m_[A-Za-z0-9_]+);)' |
         sed -E 's/^static .* (m_[A-Za-z0-9_]+);$/\1/; s/\($//' | grep -vx -e 'operator' -e 'ISensorController' |
         sed 's/^/ISensorController::/' | sort -u)
public=$(printf '%s\nISensorController::ISensorController\n' "$public" | sort -u)
[ "$(echo "$public" | wc -l)" -gt 100 ] || { echo "no public members read from $header"; fail=1; }
for want in $free $public; do
  echo "$names" | grep -qx -- "$want" || { echo "missing export: $want"; fail=1; }
done
echo "$names" | while read -r name; do
  echo "$free $public" | tr ' \n' '\n\n' | grep -qx -- "$name" || { echo "unexpected export: $name"; exit 1; }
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
