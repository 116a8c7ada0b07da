#!/usr/bin/env bash
# Cross-builds the library, the stand-ins, the tests and the simulator for
# 32-bit ARM (armhf) and runs the whole test suite under qemu-user. The build
# (build/armhf, install prefix /usr) is the one scripts/package.sh packs.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}
if ! dpkg --print-foreign-architectures | grep -qx armhf; then
  dpkg --add-architecture armhf
  apt-get update -qq
fi
bash scripts/setup-deps.sh g++-arm-linux-gnueabihf qemu-user libtinyxml-dev:armhf libgtest-dev:armhf \
  libgmock-dev:armhf libmicrohttpd-dev:armhf
dir=build/armhf
cmake -S . -B "$dir" -DCMAKE_TOOLCHAIN_FILE=cmake/armhf-toolchain.cmake -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_INSTALL_PREFIX=/usr -DCALVETTA_WERROR=ON >/dev/null
cmake --build "$dir" -j "$jobs"
echo "== armhf tests (qemu-user) =="
ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 600
arm-linux-gnueabihf-strip -o "$dir/libcalvetta.stripped.so" "$dir/src/libcalvetta.so"
echo "stripped libcalvetta.so (armhf): $(stat -c %s "$dir/libcalvetta.stripped.so") bytes"
