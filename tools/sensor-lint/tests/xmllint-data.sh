#!/usr/bin/env bash
# Validates every XML device file of the data directory with xmllint against
# the schemas, and checks that a file breaking them is refused, so a schema
# that allows everything cannot pass. A diversity file is a run of top-level
# elements: it is validated as the content of <styleDiversity>, included as an
# external entity. Usage: xmllint-data.sh XMLLINT SCHEMA_DIR DATA_DIR FIXTURES_DIR
set -euo pipefail
xmllint=$1 schemas=$2 data=$3 fixtures=$4
tmp=$(mktemp -d "${TMPDIR:-/tmp}/xmllint-data.XXXXXX")
trap 'rm -rf "$tmp"' EXIT

validate() {  # schema file
  "$xmllint" --noout --nonet --schema "$schemas/$1" "$2"
}
validate_diversity() {  # file
  printf '<!DOCTYPE styleDiversity [<!ENTITY file SYSTEM "%s">]>\n<styleDiversity>&file;</styleDiversity>\n' \
    "$(realpath "$1")" > "$tmp/wrapped.xml"
  "$xmllint" --noout --nonet --noent --schema "$schemas/StyleDiversity.xsd" "$tmp/wrapped.xml"
}

count=0
for f in "$data"/style/*.xml; do validate Style.xsd "$f"; count=$((count + 1)); done
for f in "$data"/styleDiversity/*.xml; do validate_diversity "$f"; count=$((count + 1)); done
for f in "$data"/moduleConfig/*.xml "$data"/profiles/*/moduleConfig.xml; do
  validate ModuleConfig.xsd "$f"; count=$((count + 1))
done
[ "$count" -ge 9 ] || { echo "only $count data files found under $data"; exit 1; }

# Each schema refuses a file that breaks it.
for broken in "Style.xsd $fixtures/schema-value.xml" "ModuleConfig.xsd $fixtures/schema-range.xml"; do
  set -- $broken
  if validate "$1" "$2" 2>/dev/null; then echo "$1 accepts $2"; exit 1; fi
done
sed 's/tab_key=/tab_kye=/' "$fixtures/ok/StyleDiversity.xml" > "$tmp/broken-diversity.xml"
if validate_diversity "$tmp/broken-diversity.xml" 2>/dev/null; then echo "StyleDiversity.xsd accepts tab_kye"; exit 1; fi
echo "xmllint: the $count data files validate against the schemas"
