#!/usr/bin/env bash
# Keeps docs/API.md true to the library: every symbol the library exports is
# named in it (in a code span), and its table of result codes holds exactly
# the result codes of include/SensorDefs.h (SNS_SUCCESS, SNS_ERR_*) with
# their values, as every result code it names elsewhere is one of them.
#   check_reference.sh LIBRARY API_DOC DEFS_HEADER
lib=$1 doc=$2 defs=$3
fail=0

# Identifiers of the reference's code spans.
spans=$(grep -o '`[^`]*`' "$doc" | grep -oE '[A-Za-z_][A-Za-z0-9_]*' | sort -u)
[ -n "$spans" ] || { echo "no code spans in $doc"; exit 1; }
exports=$(nm -DC --defined-only "$lib" | awk '{$1 = ""; $2 = ""; sub(/^  /, ""); print}' |
          sed -e 's/\[abi:[^]]*\]//g' -e 's/(.*//' -e 's/.*:://' -e 's/^~//' | sort -u)
[ "$(echo "$exports" | wc -l)" -gt 100 ] || { echo "no exports read from $lib"; exit 1; }
undocumented=$(comm -23 <(echo "$exports") <(echo "$spans"))
[ -z "$undocumented" ] || { echo "exported but not in $doc:"; echo "$undocumented"; fail=1; }

# name value pairs of the header and of the reference's table.
header=$(sed -nE 's/^#define (SNS_SUCCESS|SNS_ERR_[A-Z_]+) ([0-9]+)$/\1 \2/p' "$defs" | sort)
table=$(sed -n '/<!-- result codes/,/<!-- end of result codes/p' "$doc" |
        sed -nE 's/^\| `(SNS_[A-Z_]+)` \| (-?[0-9]+) \|.*/\1 \2/p' | sort)
[ -n "$header" ] || { echo "no result codes in $defs"; exit 1; }
if [ "$header" != "$table" ]; then
  echo "result codes of $defs and of the table in $doc differ:"
  diff <(echo "$header") <(echo "$table")
  fail=1
fi
named=$(grep -oE 'SNS_(SUCCESS|ERR_[A-Z_]+)' "$doc" | sort -u)
unknown=$(comm -23 <(echo "$named") <(echo "$header" | cut -d' ' -f1))
[ -z "$unknown" ] || { echo "$doc names result codes $defs lacks:"; echo "$unknown"; fail=1; }
[ "$fail" = 0 ] && echo "$doc documents every export and every result code"
exit $fail
