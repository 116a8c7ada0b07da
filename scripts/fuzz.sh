#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (address,undefined) and runs each for
# the given number of seconds (default 60). Fails on any crash, hang, leak or
# sanitizer report. New inputs go to build/fuzz/corpus/<target>; the committed
# seeds are in fuzz/corpus/<target>.
set -euo pipefail
cd "$(dirname "$0")/.."
secs=${1:-60}
bash scripts/setup-deps.sh clang libclang-rt-14-dev
dir=build/fuzz
cmake -S . -B "$dir" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCALVETTA_SANITIZE=address,undefined -DCALVETTA_BUILD_FUZZ=ON -DCALVETTA_WERROR=ON -DCALVETTA_BUILD_TESTS=OFF \
      -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link >/dev/null
cmake --build "$dir" -j "${JOBS:-$(nproc)}"
# Targets that parse XML get inputs long enough to nest far beyond the nesting
# bound (40,000 levels of "<a>" need 120 KB).
long_inputs=" fuzz_merge fuzz_dnastyle fuzz_controller fuzz_xmldepth fuzz_lint "
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
for bin in "$dir"/fuzz/fuzz_*; do
  [ -x "$bin" ] || continue
  name=$(basename "$bin")
  mkdir -p "$dir/corpus/$name"
  seeds=()
  [ -d "fuzz/corpus/$name" ] && seeds+=("fuzz/corpus/$name")
  limits=()
  [[ "$long_inputs" == *" $name "* ]] && limits+=(-max_len=131072)
  echo "== fuzzing $name for ${secs}s =="
  "$bin" -max_total_time="$secs" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 "${limits[@]}" \
         -artifact_prefix="$dir/" "$dir/corpus/$name" "${seeds[@]}" 2>&1 | tail -n 12
  [ "${PIPESTATUS[0]}" -eq 0 ] || { echo "fuzz target $name failed"; exit 1; }
done
echo "fuzzing passed"
