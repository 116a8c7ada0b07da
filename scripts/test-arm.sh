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
  libgmock-dev:armhf libcpp-httplib-dev:armhf libfaketime:armhf libssl-dev:armhf
dir=build/armhf
cmake -S . -B "$dir" -DCMAKE_TOOLCHAIN_FILE=cmake/armhf-toolchain.cmake -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_INSTALL_PREFIX=/usr -DCALVETTA_WERROR=ON >/dev/null
cmake --build "$dir" -j "$jobs"
echo "== armhf tests (qemu-user) =="
ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 600
# The library's and the stand-ins' suites once more with the clock past 2038 in
# another zone. The preload is for the emulated programs (QEMU_SET_ENV), not
# for qemu-user itself; monotonic clocks stay real for the thread waits.
echo "== armhf tests past 2038 (qemu-user) =="
past_2038=(env QEMU_SET_ENV=LD_PRELOAD=/usr/lib/arm-linux-gnueabihf/faketime/libfaketime.so.1
           FAKETIME="@2040-02-29 23:59:30" TZ=Pacific/Kiritimati DONT_FAKE_MONOTONIC=1)
# First that the emulated programs do see that clock, in 64 bits.
printf '#include <time.h>\nint main(void) { return sizeof(time_t) == 8 && time(0) > 2200000000 ? 0 : 1; }\n' \
  >"$dir/clock_probe.c"
arm-linux-gnueabihf-gcc -D_FILE_OFFSET_BITS=64 -D_TIME_BITS=64 -o "$dir/clock_probe" "$dir/clock_probe.c"
"${past_2038[@]}" qemu-arm "$dir/clock_probe" || { echo "the armhf clock is not past 2038 under faketime"; exit 1; }
"${past_2038[@]}" ctest --test-dir "$dir/tests" --output-on-failure -j "$jobs" --timeout 600
arm-linux-gnueabihf-strip -o "$dir/libcalvetta.stripped.so" "$dir/src/libcalvetta.so"
echo "stripped libcalvetta.so (armhf): $(stat -c %s "$dir/libcalvetta.stripped.so") bytes"
