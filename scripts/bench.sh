#!/usr/bin/env bash
# Builds the benchmarks as the package builds the library (RelWithDebInfo, the
# distribution's hardening flags) and runs them against the shared library:
# each hot path next to its floor in alternating rounds, the ratio table with
# each row's noise, the heap per controller and the stripped size of
# libcalvetta.so; then the load test of sensor-sim --serve.
# Extra arguments go to bench_sensor (--rows=REGEX, --rounds=N, --groups=N,
# --batch_ms=MS).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-deps.sh
dir=build/bench
jobs=${JOBS:-$(nproc)}
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCALVETTA_WERROR=ON -DCMAKE_INSTALL_PREFIX=/usr \
      -DCALVETTA_BUILD_BENCH=ON -DCALVETTA_BUILD_TESTS=OFF >/dev/null
cmake --build "$dir" -j "$jobs" --target bench_sensor calvetta sensor-sim
(cd "$dir" && ./bench/bench_sensor "$@")
/usr/bin/python3 bench/web_load.py --sim "$dir/tools/sensor-sim"
/usr/bin/python3 bench/onvif_roundtrip.py --sim "$dir/tools/sensor-sim"
strip -o "$dir/libcalvetta.stripped.so" "$dir/src/libcalvetta.so"
echo "stripped libcalvetta.so (x86-64): $(stat -c %s "$dir/libcalvetta.stripped.so") bytes"
