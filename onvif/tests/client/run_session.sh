#!/usr/bin/env bash
# The npm onvif client against sensor-sim, once per sample profile:
#   run_session.sh SENSOR_SIM DATA_DIR [RUNNER...]
# The client (the version package.json pins, with its lock file) is
# installed once into a cache outside the clone and reused offline.
set -euo pipefail
sim=$1
data=$2
runner=("${@:3}")
here=$(cd "$(dirname "$0")" && pwd)
command -v node >/dev/null && command -v npm >/dev/null || { echo "node and npm are needed (scripts/setup-deps.sh)"; exit 1; }
version=$(node -p "require('$here/package.json').dependencies.onvif")
cache=${XDG_CACHE_HOME:-${HOME:-${TMPDIR:-/tmp}}/.cache}/calvetta/npm-onvif-$version
mkdir -p "$(dirname "$cache")"
# Suites of several builds run at once: one installs, the others wait for it.
exec 9>"$cache.lock"
flock 9
if ! cmp -s "$here/package-lock.json" "$cache/package-lock.json" || [ ! -f "$cache/node_modules/onvif/package.json" ]; then
  fresh=$(mktemp -d "$(dirname "$cache")/.npm-onvif.XXXXXX")
  cp "$here/package.json" "$here/package-lock.json" "$fresh/"
  (cd "$fresh" && { npm ci --offline --no-audit --no-fund --loglevel=error 2>/dev/null ||
                   npm ci --no-audit --no-fund --loglevel=error; })
  rm -rf "$cache"
  mv "$fresh" "$cache"
  echo "onvif $version installed in $cache"
fi
flock -u 9
export NODE_PATH=$cache/node_modules

work=$(mktemp -d "${TMPDIR:-/tmp}/onvif-session.XXXXXX")
sim_pid=
cleanup() {
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

user=viewer
export CALVETTA_ONVIF_PASSWORD="pw-$RANDOM-$RANDOM"
status=0
for profile in $(ls "$data/profiles"); do
  echo "== profile $profile =="
  log=$work/$profile.log
  "${runner[@]}" "$sim" --data "$data" --profile "$profile" --root "$work/root-$profile" --serve 127.0.0.1:0 \
    --onvif-user "$user" >"$log" 2>&1 &
  sim_pid=$!
  port=
  for _ in $(seq 200); do
    port=$(sed -n 's|.* on http://127\.0\.0\.1:\([0-9]*\)/.*|\1|p' "$log" | head -1)
    [ -n "$port" ] && break
    kill -0 "$sim_pid" 2>/dev/null || break
    sleep 0.1
  done
  if [ -z "$port" ]; then
    echo "sensor-sim did not start serving:"; cat "$log"; status=1; sim_pid=; continue
  fi
  timeout 120 node "$here/session.js" "$port" "$user" "$CALVETTA_ONVIF_PASSWORD" || status=1
  kill -TERM "$sim_pid"
  wait "$sim_pid" || { echo "sensor-sim ended with status $?"; status=1; }
  sim_pid=
  grep -o 'onvif: [0-9]* scheme stores written' "$log" || { echo "no store count in the log"; status=1; }
done
exit $status
