#!/usr/bin/env bash
# Cross-builds the library, the stand-ins, the tests and the simulator for
# 32-bit ARM (armhf) and runs the whole test suite under qemu-user.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-deps.sh
if ! dpkg --print-foreign-architectures | grep -qx armhf; then
  dpkg --add-architecture armhf
  apt-get update -qq
fi
need=()
for pkg in g++-arm-linux-gnueabihf qemu-user libtinyxml-dev:armhf libgtest-dev:armhf libgmock-dev:armhf \
           libcpp-httplib-dev:armhf; do
  dpkg -s "$pkg" >/dev/null 2>&1 || need+=("$pkg")
done
if [ ${#need[@]} -gt 0 ]; then
  echo "installing: ${need[*]}"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need[@]}"
fi
dir=build/armhf
cmake -S . -B "$dir" -DCMAKE_TOOLCHAIN_FILE=cmake/armhf-toolchain.cmake -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$dir" -j "$(nproc)"
echo "== armhf tests (qemu-user) =="
ctest --test-dir "$dir" --output-on-failure -j "$(nproc)" --timeout 600
arm-linux-gnueabihf-strip -o "$dir/libcalvetta.stripped.so" "$dir/src/libcalvetta.so"
echo "stripped libcalvetta.so (armhf): $(stat -c %s "$dir/libcalvetta.stripped.so") bytes"
