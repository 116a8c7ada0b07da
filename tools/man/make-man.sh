#!/usr/bin/env bash
# Writes the gzipped manual page of a program from its --help, with help2man.
# The program runs under its own name (through RUNNER, an emulator, for a
# cross build) so the page names it as its users do.
#   make-man.sh OUT.1.gz NAME SUMMARY VERSION PROGRAM [RUNNER...]
set -euo pipefail
out=$1 name=$2 summary=$3 version=$4 prog=$5
shift 5
dir=$(mktemp -d "${TMPDIR:-/tmp}/calvetta-man-XXXXXX")
trap 'rm -rf "$dir"' EXIT
runner=""
for word in "$@"; do runner+=$(printf '%q ' "$word"); done
printf '#!/bin/sh\nexec %s%q "$@"\n' "$runner" "$(realpath "$prog")" >"$dir/$name"
chmod +x "$dir/$name"
# The page's date is the release's, from the changelog, not the build's.
SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l "$(dirname "$0")/../../packaging/changelog" -STimestamp)
export SOURCE_DATE_EPOCH
help2man --no-info --no-discard-stderr --name="$summary" --version-string="$version" \
         --output="$dir/$name.1" "$dir/$name"
gzip -9n -c "$dir/$name.1" >"$out"
