#!/usr/bin/env bash
# Builds and runs every test: plain (then sensor-lint over data/), under
# AddressSanitizer+UndefinedBehaviorSanitizer, the concurrency tests under
# ThreadSanitizer, the whole suite cross-built for 32-bit ARM under qemu-user,
# each fuzz target for a short bounded time, and the package checks (install,
# the example host built out of tree both ways, Debian packages for amd64 and
# armhf). Every build treats warnings as errors.
# Fails on any failure or report. JOBS overrides the build parallelism.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-deps.sh
jobs=${JOBS:-$(nproc)}
export JOBS=$jobs

run_suite() {  # name, sanitizer, ctest label filter, further cmake options
  local name=$1 san=$2 label=${3:-}
  local dir=build/$name
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCALVETTA_SANITIZE="$san" -DCALVETTA_WERROR=ON \
        -DCMAKE_INSTALL_PREFIX=/usr "${@:4}" >/dev/null
  cmake --build "$dir" -j "$jobs"
  local args=(--test-dir "$dir" --output-on-failure -j "$jobs" --timeout 300)
  [ -n "$label" ] && args+=(-L "$label")
  echo "== $name tests =="
  ctest "${args[@]}"
}

export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1

run_suite plain "" "" -DCALVETTA_BUILD_BENCH=ON
bash tools/sensor-lint/lint-data.sh build/plain/tools/sensor-lint/sensor-lint
# The benchmarks build with the suite; one short run checks that every row
# is counted and the table printed (the figures come from scripts/bench.sh).
echo "== benchmark smoke run =="
table=$(cd build/plain && ./bench/bench_sensor --benchmark_filter='^BM_getParameter_cached$' \
        --benchmark_min_time=0.01 2>&1 >/dev/null)
grep -q '^| `switch_to` between two full schemes |' <<<"$table"
run_suite asan "address,undefined"
run_suite tsan "thread" concurrency
bash scripts/test-arm.sh
bash scripts/fuzz.sh "${FUZZ_SECONDS:-15}"
bash scripts/package.sh build/plain build/armhf
echo "all test runs passed"
