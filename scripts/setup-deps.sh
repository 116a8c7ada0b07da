#!/usr/bin/env bash
# Installs what the build and the tests need, when missing (Debian, as root).
# Each package is checked for one architecture: a plain name for the
# machine's own (or, for an architecture-independent package, "all"),
# NAME:ARCH for that one, so packages installed for a foreign architecture
# never make a name ambiguous. More packages may be given as arguments.
# A second run on the same machine installs nothing and needs no network.
set -euo pipefail
packages=(
  cmake g++ make pkg-config binutils dpkg-dev
  libtinyxml-dev libxml2-dev libxml2-utils libreadline-dev libcli11-dev nlohmann-json3-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libmicrohttpd-dev chromium chromium-driver python3-selenium libfaketime
  lintian help2man abigail-tools libssl-dev nodejs npm
)
native=$(dpkg --print-architecture)

# A plain name also counts as installed when an installed package provides
# it (a Node.js build that carries its own npm provides npm).
provided() {
  dpkg-query -W -f='${Status}\t${Provides}\n' 2>/dev/null | awk -F'\t' -v name="$1" '
    $1 == "install ok installed" {
      n = split($2, names, /, */)
      for (i = 1; i <= n; i++) { sub(/ .*/, "", names[i]); if (names[i] == name) found = 1 }
    }
    END { exit !found }'
}

installed() {
  [[ $1 != *:* ]] && provided "$1" && return 0
  local candidates=("$1:$native" "$1:all")
  [[ $1 == *:* ]] && candidates=("$1")
  local name
  for name in "${candidates[@]}"; do
    [ "$(dpkg-query -W -f='${Status}' "$name" 2>/dev/null)" = "install ok installed" ] && return 0
  done
  return 1
}

need=()
for pkg in "${packages[@]}" "$@"; do
  installed "$pkg" || need+=("$pkg")
done
if [ ${#need[@]} -gt 0 ]; then
  echo "installing: ${need[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get -o DPkg::Lock::Timeout=600 install -y -qq "${need[@]}"
fi
