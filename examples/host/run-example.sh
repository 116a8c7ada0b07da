#!/usr/bin/env bash
# Runs a built example host on a private host root: lays the device files of
# the source tree's data/ (a bullet camera), runs the program with
# NORV_FILE_ROOT pointing at the root, and checks that it succeeded and that
# the flushed scheme file holds brightness 50.
#   run-example.sh PROGRAM DATA_DIR [RUNNER...]   (RUNNER: an emulator such as qemu-arm)
set -euo pipefail
prog=$1 data=$2
shift 2
root=$(mktemp -d "${TMPDIR:-/tmp}/calvetta-example-XXXXXX")
trap 'rm -rf "$root"' EXIT
for dir in tmp mnt/mtd/log mnt/mtd/code/config_file mnt/mtd/code/factory_setting mnt/mtd/hd1/program/config \
           hd1/moduleConfig/sensorConfig/style hd1/moduleConfig/sensorConfig/styleDiversity; do
  mkdir -p "$root/$dir"
done
cp "$data/machineinfo/ipcamera.ini" "$root/mnt/mtd/code/factory_setting/machineinfo.ini"
cp "$data/moduleConfig/moduleConfig.xml" "$root/hd1/moduleConfig/moduleConfig.xml"
cp "$data/style/Style.xml" "$root/hd1/moduleConfig/sensorConfig/style/Style.xml"
cp "$data/styleDiversity/StyleDiversity.xml" "$root/hd1/moduleConfig/sensorConfig/styleDiversity/StyleDiversity.xml"

out=$(NORV_FILE_ROOT="$root" "$@" "$prog" 2>&1) || { echo "$out"; echo "example host failed"; exit 1; }
echo "$out" | grep '^example:'
grep -q '^example: all steps ok$' <<<"$out" || { echo "$out"; exit 1; }
scheme="$root/mnt/mtd/code/config_file/sensor1_0.cfg"
[ -f "$scheme" ] || { echo "no scheme file $scheme"; exit 1; }
# Records of two little-endian 32-bit words: key 34 with value 50.
od -An -v -tu4 -w8 --endian=little "$scheme" | grep -Eq '^ *34 +50$' || { echo "brightness 50 not stored"; exit 1; }
echo "example host passed (root $root)"
