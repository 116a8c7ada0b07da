#!/usr/bin/env bash
# Installs what the build and the tests need, when missing (Debian, as root).
set -euo pipefail
need=()
for pkg in cmake g++ make pkg-config libtinyxml-dev libgtest-dev libgmock-dev googletest \
           libbenchmark-dev libreadline-dev libcli11-dev nlohmann-json3-dev binutils \
           libcpp-httplib-dev chromium chromium-driver python3-selenium "$@"; do
  dpkg -s "$pkg" >/dev/null 2>&1 || need+=("$pkg")
done
if [ ${#need[@]} -gt 0 ]; then
  echo "installing: ${need[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${need[@]}"
fi
