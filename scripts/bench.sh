#!/usr/bin/env bash
# Builds the benchmarks (Release) and runs them: each hot path next to its
# floor measured in the same run, the ratio table, the heap per controller and
# the stripped size of libcalvetta.so; then the load test of sensor-sim --serve.
# Extra arguments go to Google Benchmark.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-deps.sh
dir=build/bench
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DCALVETTA_BUILD_BENCH=ON -DCALVETTA_BUILD_TESTS=OFF >/dev/null
cmake --build "$dir" -j "$(nproc)" --target bench_sensor calvetta sensor-sim
(cd "$dir" && ./bench/bench_sensor --benchmark_min_time=0.2 --benchmark_repetitions=15 --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true "$@")
/usr/bin/python3 bench/web_load.py --sim "$dir/tools/sensor-sim"
/usr/bin/python3 bench/onvif_roundtrip.py --sim "$dir/tools/sensor-sim"
strip -o "$dir/libcalvetta.stripped.so" "$dir/src/libcalvetta.so"
echo "stripped libcalvetta.so (x86-64): $(stat -c %s "$dir/libcalvetta.stripped.so") bytes"
