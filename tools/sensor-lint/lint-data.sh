#!/usr/bin/env bash
# Runs sensor-lint --werror over the project's own device files: every profile
# with the data styles, and the data machine information files with the data
# module configuration. Usage: lint-data.sh SENSOR_LINT [DATA_DIR]
set -euo pipefail
lint=$1
data=${2:-$(cd "$(dirname "$0")/../../data" && pwd)}
styles=("$data"/style/*.xml "$data"/styleDiversity/*.xml)
for profile in "$data"/profiles/*/; do
  timeout 60 "$lint" --werror --data "$data" --profile "${profile%/}" "${styles[@]}"
done
timeout 60 "$lint" --werror "$data"/moduleConfig/moduleConfig.xml "$data"/machineinfo/*.ini "${styles[@]}"
echo "sensor-lint: the data files are clean"
