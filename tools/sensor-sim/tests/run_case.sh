#!/usr/bin/env bash
# One end-to-end case of sensor-sim: run_case.sh CASE SENSOR_SIM SCRIPT_DIR.
# Runs the simulator on a temporary root, checks output, exit status and files.
set -u
case_name=$1
sim=$2
dir=$3

work=$(mktemp -d /tmp/sensor-sim-case-XXXXXX)
trap 'rm -rf "$work"' EXIT
root=$work/root
out=$work/out
status=0
failures=0

# run ARGS...: runs the simulator, output (stdout and stderr) in $out, status in $status.
run() {
  # SIM_EMULATOR: the cross build's emulator command, word-split on purpose.
  ${SIM_EMULATOR:-} "$sim" "$@" >"$out" 2>&1 </dev/null
  status=$?
  echo "---- sensor-sim $* (exit $status)"
  cat "$out"
}
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
expect_status() { [ "$status" -eq "$1" ] || fail "exit status $status, expected $1"; }
expect_line() { grep -qF -- "$1" "$out" || fail "no line with: $1"; }
expect_no_line() { ! grep -qF -- "$1" "$out" || fail "unexpected line with: $1"; }
# expect_record FILE KEY VALUE: the scheme file holds the record (KEY,VALUE).
expect_record() {
  [ -f "$1" ] || { fail "missing file $1"; return; }
  od -An -v -t d4 -w8 "$1" | awk -v k="$2" -v v="$3" '$1 == k && $2 == v { found = 1 } END { exit !found }' ||
    fail "$(basename "$1") lacks the record ($2,$3)"
}
cfg=$root/mnt/mtd/code/config_file

# What the sensor thread does in its own time (it looks once a second) is
# looked at in rounds of a second's wait and a "scheme". A script cannot stop
# early, so the number of rounds is the bound: the 8 s the demo allows a switch,
# far beyond what the thread needs on a loaded machine or under emulation.
poll_rounds=8
# with_polls SCRIPT: SCRIPT with each line "# poll: MARK" replaced by
# an echo of MARK and the rounds; the result's path on stdout.
with_polls() {
  local script=$work/$(basename "$1") line i
  while IFS= read -r line || [ -n "$line" ]; do
    case $line in
    "# poll: "*)
      echo "echo ${line#\# poll: }"
      for ((i = 0; i < poll_rounds; i++)); do printf 'wait 1\nscheme\n'; done
      ;;
    *) printf '%s\n' "$line" ;;
    esac
  done <"$1" >"$script"
  echo "$script"
}
# polled MARK TEXT: a line with TEXT follows the echo of MARK, before the next
# command that is not part of the rounds.
polled() {
  awk -v mark="[sim] $1" -v text="$2" '
    index($0, mark) == 1 { on = 1; next }
    on && /^\[sim\] > / && $0 !~ /^\[sim\] > (wait 1|scheme)$/ { on = 0 }
    on && index($0, text) { found = 1 }
    END { exit !found }' "$out"
}

case $case_name in
demo)
  # No arguments at all: the demonstration on the dual profile in a private root.
  run
  expect_status 0
  expect_line "[sim] profile dual:"
  expect_line "demo: done: all"
  expect_no_line "CHECK FAILED"
  expect_line "> restart"
  expect_line "> reset"
  private=$(sed -n 's/^\[sim\] host root \(.*\) (private.*/\1/p' "$out")
  [ -n "$private" ] || fail "no private root named"
  [ -n "$private" ] && [ -e "$private" ] && fail "private root $private left behind"
  ;;
demo_on_root)
  # The demonstration on a kept root; a second run on the same root starts from
  # a factory reset and holds too.
  run --demo --root "$root"
  expect_status 0
  expect_line "demo: done: all"
  expect_record "$cfg/sensor1_0.cfg" 8000 0
  [ -f "$cfg/sensor-thermal0.cfg" ] || fail "no thermal scheme file"
  run --demo --root "$root"
  expect_status 0
  expect_line "The root is reused"
  expect_line "demo: done: all"
  ;;
flush_writes_file)
  run --profile bullet --root "$root" --script "$dir/flush.sim"
  expect_status 0
  expect_line "flush on channel 1: ok (scheme 0)"
  expect_line "(34,77)"
  expect_record "$cfg/sensor1_0.cfg" 34 77
  expect_record "$cfg/sensor1_0.cfg" 2337 64
  # The other schemes were not flushed and keep the factory value.
  expect_record "$cfg/sensor1_1.cfg" 34 50
  ;;
restart_loads_flushed)
  run --profile bullet --root "$root" --script "$dir/flush.sim"
  expect_status 0
  run --profile bullet --root "$root" --script "$dir/persist.sim"
  expect_status 0
  expect_line "get (34,2337) on channel 1: (34,77)(2337,64)"
  expect_line "get (34) on channel 1: (34,11)"
  expect_line "restart: uinit and destroy 1 controller(s)"
  # After the restart the unflushed 11 is gone and the stored 77 is back.
  sed -n '/restart: uinit/,$p' "$out" | grep -qF "get (34) on channel 1: (34,77)" ||
    fail "after the restart brightness is not the flushed 77"
  expect_record "$cfg/sensor1_0.cfg" 34 77
  ;;
reset_rebuilds_files)
  # A fresh camera's scheme files are the reference for the factory contents.
  run --profile bullet --root "$work/fresh" -c "files sensor1_0"
  expect_status 0
  run --profile bullet --root "$root" --script "$dir/flush.sim"
  expect_status 0
  expect_record "$cfg/sensor1_0.cfg" 34 77
  run --profile bullet --root "$root" --script "$dir/reset.sim"
  expect_status 0
  expect_line "factory reset of channel 1: ok"
  expect_line "get (34,8000) on channel 1: (34,50)(8000,0)"
  # Every scheme file is made again from the factory set, as long as the set.
  pairs=$(sed -n 's/^\[sim\] all parameters of channel 1: ok, \([0-9]*\) pairs$/\1/p' "$out")
  [ -n "$pairs" ] || fail "no pair count from all"
  for s in 0 1 2 3; do
    expect_record "$cfg/sensor1_$s.cfg" 34 50
    expect_record "$cfg/sensor1_$s.cfg" 8000 0
    size=$(stat -c %s "$cfg/sensor1_$s.cfg" 2>/dev/null || echo 0)
    [ "$size" -eq $((8 * ${pairs:-0})) ] || fail "sensor1_$s.cfg has $size bytes, the set has ${pairs:-?} records"
    cmp -s "$cfg/sensor1_$s.cfg" "$work/fresh/mnt/mtd/code/config_file/sensor1_$s.cfg" ||
      fail "sensor1_$s.cfg after the reset differs from a fresh camera's"
  done
  [ "$(od -An -t u4 "$cfg/snsversion.cfg" | tr -d ' ')" = 8 ] || fail "version stamp is not 8"
  ;;
reset_then_restart)
  # The files a factory reset leaves must load cleanly at the next start.
  run --profile bullet --root "$root" --script "$dir/reset.sim"
  expect_status 0
  run --profile bullet --root "$root" -c "get (34)"
  expect_status 0
  expect_line "get (34) on channel 1: (34,50)"
  expect_no_line "[sensor assert]"
  ;;
bad_command_stops_script)
  run --profile bullet --root "$root" --script "$dir/bad.sim"
  expect_status 1
  expect_line "[sim] error: $dir/bad.sim:3: scheme: malformed number \"x\" (expected a decimal integer); usage: scheme [N]"
  expect_line "stopped at the first bad command, $dir/bad.sim:3"
  expect_no_line "not reached"
  # -c stops the same way and names the command's position.
  run --profile bullet --root "$root" -c "set (34,1); bogus; echo after"
  expect_status 1
  expect_line "[sim] error: -c:2: unknown command \"bogus\"; type \"help\" for the list of commands"
  expect_no_line "[sim] after"
  # A failing library call is a result, not a bad command.
  run --profile bullet --root "$root" -c "fail 34 set; set (34,5); fail clear; get (34)"
  expect_status 0
  expect_line "set (34,5) on channel 1: failed, result -34 (stopped at key 34)"
  expect_line "get (34) on channel 1: (34,50)"
  ;;
keep_going_runs_on)
  run --profile bullet --root "$root" --keep-going --script "$dir/keep_going.sim"
  expect_status 1
  s="$dir/keep_going.sim"
  expect_line "error: $s:4: unknown command \"frobnicate\"; type \"help\" for the list of commands"
  expect_line "error: $s:5: set: expected at least 1 argument, got 0; usage: set (KEY,VALUE)... [nosave] | set KEY VALUE [nosave]"
  expect_line "error: $s:6: set: malformed number in parameter string \"(34,6x)\" at position 5 (expected a decimal value)"
  expect_line "error: $s:7: get: malformed id list \"(34\": expected \",\" or \")\" at position 4"
  expect_line "error: $s:8: channel: no channel 9 (the profile has 1 to 1); usage: channel [N]"
  expect_line "error: $s:9: time: malformed time \"25:00\""
  expect_line "error: $s:10: wait: malformed number of seconds \"-1\""
  expect_line "error: $s:11: fail: clear takes no further arguments; usage: fail CMD [OPT [RESULT]] | fail clear"
  expect_line "error: $s:12: zoom: unknown sub-command \"sideways\"; usage: zoom in|out|set POS|get"
  expect_line "error: $s:13: unterminated quote (') at position 6"
  expect_line "[sim] still here"
  expect_line "get (34) on channel 1: (34,61)"
  expect_line "10 bad commands, the first at $s:4"
  ;;
bad_command_line)
  run --bogus
  expect_status 2
  expect_line "sensor-sim: unknown argument \"--bogus\""
  expect_line "usage: sensor-sim"
  run --profile nosuch --root "$root" -c "channels"
  expect_status 2
  expect_line "no profile at"
  expect_line "profiles: bullet, dome, dual, fisheye, lpr"
  run --script "$work/none.sim"
  expect_status 2
  expect_line "cannot read script"
  run -c "channels" --demo
  expect_status 2
  expect_line "exclude each other"
  run --root
  expect_status 2
  expect_line "--root needs a value"
  ;;
every_profile_starts)
  for p in bullet dome dual lpr fisheye; do
    run --profile "$p" --root "$work/$p" -c "channels; all; style $work/$p.xml; files snsversion; quit"
    expect_status 0
    expect_line "[sim] channel 1 up:"
    expect_line "version 8"
    expect_no_line "[sensor assert]"
    grep -q '<' "$work/$p.xml" || fail "profile $p: empty style"
  done
  run --profile dual --root "$work/dual" -c "files"
  expect_line "[sim] channel 2 up:"
  expect_line "sensor-thermal0.cfg"
  expect_line "sensor1_0.cfg"
  ;;
night_switch_script)
  run --profile dual --root "$root" --script "$(with_polls "$dir/night.sim")"
  expect_status 0
  polled "night falls on channel 1" "channel 1: current scheme 1 (night)" ||
    fail "at night the day/night rule did not select scheme 1 within $poll_rounds s"
  expect_line "channel 2: current scheme 0 (day)"
  expect_line "153 (x"
  ;;
timed_switch_script)
  run --profile bullet --root "$root" --script "$(with_polls "$dir/timed.sim")"
  expect_status 0
  expect_line "device time 20:00 (fixed)"
  polled "the rule at 20:00" "channel 1: current scheme 1 (night)" ||
    fail "at 20:00 the timed rule did not select scheme 1 within $poll_rounds s"
  polled "the rule at 12:00" "channel 1: current scheme 0 (day)" ||
    fail "at 12:00 the timed rule did not select scheme 0 within $poll_rounds s"
  ;;
*)
  fail "unknown case $case_name"
  ;;
esac

if [ "$failures" -ne 0 ]; then
  echo "$case_name: $failures check(s) failed"
  exit 1
fi
echo "$case_name: passed"
