#!/usr/bin/env bash
# Builds and runs every test; each row of the table below is one part, run in
# order. Every build treats warnings as errors. Fails on the first failing part;
# the summary at the end names every part that passed, failed, was not reached
# or skipped something (a part reports what it skipped to $CALVETTA_SKIPPED).
# JOBS overrides the build parallelism. Temporary files of the whole run go to
# one directory under $TMPDIR (or /tmp), removed at the end, so a crashing test
# leaves nothing behind elsewhere.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-deps.sh
jobs=${JOBS:-$(nproc)}
export JOBS=$jobs

run_tmp=$(mktemp -d "${TMPDIR:-/tmp}/calvetta-run-XXXXXX")
export TMPDIR=$run_tmp
export CALVETTA_SKIPPED=$run_tmp/skipped
: >"$CALVETTA_SKIPPED"

export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1

# build DIR SANITIZER BUILD_TYPE [CMAKE OPTIONS...]
build() {
  local dir=$1 san=$2 type=$3
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE="$type" -DCALVETTA_SANITIZE="$san" -DCALVETTA_WERROR=ON \
        -DCMAKE_INSTALL_PREFIX=/usr "${@:4}" >/dev/null
  cmake --build "$dir" -j "$jobs"
}

# run_ctest DIR [CTEST OPTIONS...]: the tests of DIR; any that did not run are
# reported as skipped.
run_ctest() {
  local dir=$1 log=$run_tmp/ctest.log
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 300 "${@:2}" 2>&1 | tee "$log"
  local status=${PIPESTATUS[0]}
  sed -n '/^The following tests did not run:/,/^$/{/^\s*[0-9]/s/^\s*/  /p}' "$log" |
    sed "s|^|$dir: test did not run:|" >>"$CALVETTA_SKIPPED"
  return "$status"
}

# The library's and the stand-ins' suites again under a shifted clock and zone:
# a year ahead, a leap day, past 2038. Monotonic clocks stay real: the thread
# waits need them. File times stay real too (NO_FAKE_STAT): libfaketime holds a
# semaphore shared by every process of the run across each stat call it
# fakes, and a test that kills a child process mid-call (the power-loss tests
# do) would leave it held and every later process waiting on it forever.
clock_shifts=(
  "$(date -u -d '+1 year' '+@%Y-%m-%d %H:%M:%S')|America/St_Johns"
  "@2028-02-29 23:59:30|Asia/Kathmandu"
  "@2040-02-29 23:59:30|Pacific/Kiritimati"
)
run_clock_shifted() {  # DIR [faketime library]
  local dir=$1 lib=${2:-/usr/lib/$(gcc -print-multiarch)/faketime/libfaketime.so.1} shift_spec
  for shift_spec in "${clock_shifts[@]}"; do
    echo "-- clock ${shift_spec%|*}, TZ=${shift_spec#*|} --"
    # A shift that does not take would pass for one that did.
    [ "$(FAKETIME=${shift_spec%|*} LD_PRELOAD=$lib date -u +%Y)" = "${shift_spec:1:4}" ] ||
      { echo "faketime does not shift the clock to ${shift_spec%|*}"; return 1; }
    FAKETIME=${shift_spec%|*} TZ=${shift_spec#*|} DONT_FAKE_MONOTONIC=1 NO_FAKE_STAT=1 LD_PRELOAD=$lib \
      run_ctest "$dir/tests"
  done
}

part_plain() {
  build build/plain "" RelWithDebInfo -DCALVETTA_BUILD_BENCH=ON
  run_ctest build/plain
}
part_lint_data() { bash tools/sensor-lint/lint-data.sh build/plain/tools/sensor-lint/sensor-lint; }
# The benchmarks build with the suite; one short run checks that every row is
# counted and the table printed (the figures come from scripts/bench.sh).
part_bench_smoke() {
  local table
  table=$(cd build/plain && ./bench/bench_sensor --rows='^BM_getParameter_cached$' --rounds=4 --groups=2 \
          --batch_ms=1 2>&1 >/dev/null)
  # the selected row measured, another counted but not run
  grep -qE '^\| `getParameter`, cached key \| .* \| (met|MISSED) \|$' <<<"$table"
  grep -q '^| `switch_to` between two full schemes | .* | not run |$' <<<"$table"
  # and the probes count what the shipped library does (a count of nothing
  # on both sides would pass for a floor that matches)
  grep -q '^| trace with the control file present (`getParameter`) | existence tests 1/1, control-file reads 1/1,' \
    <<<"$table"
  grep -q '^| `getParameter`, cached key | existence tests 1/1, .*, host mutex locks 1/1 |' <<<"$table"
}
part_clock() { run_clock_shifted build/plain; }
# A Debug build from a directory whose path holds a space: paths are quoted
# everywhere, and the export check holds at -O0 too.
part_debug() {
  build "build/debug with space" "" Debug
  run_ctest "build/debug with space"
}
part_asan() {
  build build/asan "address,undefined" RelWithDebInfo
  run_ctest build/asan
}
part_tsan() {
  build build/tsan "thread" RelWithDebInfo
  run_ctest build/tsan -L concurrency
}
part_armhf() { bash scripts/test-arm.sh; }
part_fuzz() { bash scripts/fuzz.sh "${FUZZ_SECONDS:-15}"; }
part_package() { bash scripts/package.sh build/plain build/armhf; }

# name | function
parts=(
  "plain suite (RelWithDebInfo, with the benchmarks)|part_plain"
  "sensor-lint --werror over data/|part_lint_data"
  "benchmark smoke run|part_bench_smoke"
  "library and stand-in suites under shifted clocks and zones|part_clock"
  "Debug suite from a path with a space|part_debug"
  "AddressSanitizer+UndefinedBehaviorSanitizer suite|part_asan"
  "ThreadSanitizer concurrency suite|part_tsan"
  "armhf suite under qemu-user (also past 2038)|part_armhf"
  "fuzz targets|part_fuzz"
  "package checks (amd64, armhf)|part_package"
)

passed=()
current=""
summary() {
  local status=$? row name line
  echo
  echo "== summary =="
  for row in "${parts[@]}"; do
    name=${row%|*}
    if [[ " ${passed[*]:-} " == *" ${row#*|} "* ]]; then
      echo "passed:      $name"
    elif [ "$name" = "$current" ]; then
      echo "FAILED:      $name"
    else
      echo "not reached: $name"
    fi
  done
  while IFS= read -r line; do echo "skipped:     $line"; done <"$CALVETTA_SKIPPED"
  local nskipped
  nskipped=$(wc -l <"$CALVETTA_SKIPPED")
  echo "parts: ${#passed[@]} passed, $((${#parts[@]} - ${#passed[@]})) failed or not reached, $nskipped skipped"
  rm -rf "$run_tmp"
  exit "$status"
}
trap summary EXIT

for row in "${parts[@]}"; do
  current=${row%|*}
  echo "== $current =="
  started=$SECONDS
  "${row#*|}"
  passed+=("${row#*|}")
  echo "== $current: passed in $((SECONDS - started)) s =="
done
current=""
# The test command skips nothing: a part that skipped something fails the run.
[ ! -s "$CALVETTA_SKIPPED" ] || { echo "some parts skipped checks (listed below)"; exit 1; }
echo "all test runs passed"
