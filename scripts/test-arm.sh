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
  libgmock-dev:armhf libmicrohttpd-dev:armhf libxml2-dev:armhf libssl-dev:armhf
dir=build/armhf
cmake -S . -B "$dir" -DCMAKE_TOOLCHAIN_FILE=cmake/armhf-toolchain.cmake -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_INSTALL_PREFIX=/usr -DCALVETTA_WERROR=ON >/dev/null
cmake --build "$dir" -j "$jobs"
echo "== armhf tests (qemu-user) =="
ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 600
# The library's and the stand-ins' suites once more with the device clock past
# 2038, in another zone. The distribution's armhf libfaketime predates 64-bit
# time_t (it does not catch __time64), so the clock is the stand-in's own:
# NORV_DEVICE_CLOCK starts it there, and NorvTimeTest.DeviceClockRunsFromItsStart
# fails unless it took.
echo "== armhf tests past 2038 (qemu-user) =="
NORV_DEVICE_CLOCK="2040-02-29 23:59:30" TZ=Pacific/Kiritimati \
  ctest --test-dir "$dir/tests" --output-on-failure -j "$jobs" --timeout 600
arm-linux-gnueabihf-strip -o "$dir/libcalvetta.stripped.so" "$dir/src/libcalvetta.so"
echo "stripped libcalvetta.so (armhf): $(stat -c %s "$dir/libcalvetta.stripped.so") bytes"
