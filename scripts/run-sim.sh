#!/usr/bin/env bash
# Builds the library and runs the camera simulator (the built-in demonstration
# without arguments; any arguments are passed on to sensor-sim).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-deps.sh
cmake -S . -B build/plain -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/plain -j "$(nproc)" --target sensor-sim
exec build/plain/tools/sensor-sim "$@"
