#!/usr/bin/env bash
# The ONVIF library exports its public header's names and nothing of its
# implementation: no Impl, no SOAP, security, store or mapping internals, and
# none of the library's XML helpers or TinyXML it is linked with.
#   check_exports.sh LIBRARY
set -euo pipefail
exports=$(nm -D --defined-only -C "$1" | cut -d' ' -f3-)
leaks=$(grep -E 'OnvifService::Impl|SoapEnvelope|UsernameTokenCheck|StoreCoalescer|styleRanges|imagingMap|boundsProblem|xmlNestingDepth|Ti[A-Z][a-zA-Z]*::' <<<"$exports" || true)
if [ -n "$leaks" ]; then
  echo "libcalvetta_onvif.so exports what is no part of its header:"
  echo "$leaks" | head -20
  exit 1
fi
for want in 'calvetta::onvif::OnvifService::handle(' 'calvetta::onvif::ControllerOperations::ControllerOperations(' \
            'vtable for calvetta::onvif::ImagingOperations'; do
  grep -qF "$want" <<<"$exports" || { echo "libcalvetta_onvif.so does not export $want"; exit 1; }
done
echo "libcalvetta_onvif.so exports its header's names only"
