# Sourced by the checks of generated sections of the docs: a section of DOC
# is the lines between its two marker lines.
#   doc_section_options DOC [--update] -- ARGS...: sets doc, update and rest.
#   doc_section BEGIN END: prints the section.
#   doc_section_replace BEGIN END TEXT: writes TEXT as the section.

doc_section_options() {
  doc=$1
  shift
  update=0
  if [ "$1" = "--update" ]; then update=1; shift; fi
  [ "$1" = "--" ] && shift
  rest=("$@")
}

doc_section() {
  awk -v b="$1" -v e="$2" '$0 == e {inside = 0} inside {print} $0 == b {inside = 1}' "$doc"
}

doc_section_replace() {
  local tmp
  tmp=$(mktemp "${TMPDIR:-/tmp}/calvetta-doc-XXXXXX")
  awk -v b="$1" -v e="$2" -v gen="$3" '
    $0 == b {print; print gen; skip = 1; next}
    $0 == e {skip = 0}
    !skip {print}' "$doc" >"$tmp"
  cat "$tmp" >"$doc"
  rm -f "$tmp"
}
