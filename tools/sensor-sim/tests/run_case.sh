#!/usr/bin/env bash
# One end-to-end case of sensor-sim: run_case.sh CASE SENSOR_SIM SCRIPT_DIR [SAMPLE].
# Runs the simulator on a temporary root, checks output, exit status and files.
set -u
case_name=$1
sim=$2
dir=$3

work=$(mktemp -d "${TMPDIR:-/tmp}/sensor-sim-case-XXXXXX")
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

# must_fail OPTIONS LINE MESSAGE: runs the script on standard input (with a
# last line that must not run) on a fresh root; it must end with exit 1 at
# LINE with the error MESSAGE.
cases=0
must_fail() {
  cases=$((cases + 1))
  local script=$work/case$cases.sim
  { cat; echo "echo not reached"; } >"$script"
  # OPTIONS is a list of words on purpose.
  run $1 --root "$work/r$cases" --script "$script"
  expect_status 1
  expect_line "[sim] error: $script:$2: $3"
  expect_line "stopped at the first failed command, $script:$2"
  expect_no_line "[sim] not reached"
}
# run_script PROFILE SCRIPT: a script that runs through under --strict.
run_script() {
  run --profile "$1" --strict --root "$root" --script "$2"
  expect_status 0
}
# summary TEXT: the summary line holds TEXT.
summary() { grep -F "[sim] summary of " "$out" | grep -qF -- "$1" || fail "summary lacks: $1"; }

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
  # The demonstration on a fresh kept root runs; on a root that holds channel
  # 1's schemes it refuses without --force, names what it would reset and
  # leaves the files alone.
  run --demo --root "$root"
  expect_status 0
  expect_line "demo: done: all"
  expect_record "$cfg/sensor1_0.cfg" 8000 0
  [ -f "$cfg/sensor-thermal0.cfg" ] || fail "no thermal scheme file"
  run --profile dual --root "$root" -c "set (34,77); flush"
  expect_status 0
  before=$(cat "$cfg"/* | md5sum)
  run --demo --root "$root"
  expect_status 2
  expect_line "would factory-reset channel 1: it deletes sensor1_0.cfg, sensor1_1.cfg, sensor1_2.cfg, sensor1_3.cfg"
  expect_line "Give --force"
  expect_no_line "demo:"
  [ "$(cat "$cfg"/* | md5sum)" = "$before" ] || fail "the refused demonstration changed the scheme files"
  expect_record "$cfg/sensor1_0.cfg" 34 77
  run --demo --force --root "$root"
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
  expect_line "stopped at the first failed command, $dir/bad.sim:3"
  expect_no_line "not reached"
  summary "2 commands, 1 failed (1 bad command, 0 failed expectations, 0 library failures)"
  # -c stops the same way and names the command's position.
  run --profile bullet --root "$root" -c "set (34,1); bogus; echo after"
  expect_status 1
  expect_line "[sim] error: -c:2: unknown command \"bogus\"; type \"help\" for the list of commands"
  expect_no_line "[sim] after"
  # Without --strict a failing library call is a result, not a failure.
  run --profile bullet --root "$root" -c "fail 34 set; set (34,5); fail clear; get (34)"
  expect_status 0
  expect_line "set (34,5) on channel 1: failed, result -34 (stopped at key 34)"
  expect_line "get (34) on channel 1: (34,50)"
  summary "1 library failure not counted without --strict"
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
  expect_line "error: $s:16: expect get 34 (KEY_BRIGHTNESS, Brightness) on channel 1 failed: expected 62, found 61"
  expect_line "[sim] still here"
  expect_line "expect get 34 (KEY_BRIGHTNESS, Brightness) on channel 1: holds (61)"
  summary "15 commands, 11 failed (10 bad commands, 1 failed expectation, 0 library failures), 0 warnings; the first failure at $s:4"
  ;;
failing_scripts)
  # Each failed expectation and each library failure under --strict ends the
  # script with exit 1 at its line, with what was expected and found.
  must_fail "--profile bullet" 2 "expect get 34 (KEY_BRIGHTNESS, Brightness) on channel 1 failed: expected 61, found 60" <<'EOF'
set 34 60
expect get brightness 61
EOF
  must_fail "--profile bullet" 1 "expect scheme on channel 1 failed: expected 1, found 0" <<<"expect scheme 1"
  # By day the day/night rule never selects scheme 1: the bounded wait ends.
  must_fail "--profile dual" 2 "expect scheme within 1.500 s on channel 1 failed: expected 1, found 0" <<'EOF'
set 8000 2
expect scheme 1 within 1.5
EOF
  must_fail "--profile bullet" 2 "expect file sensor1_0.cfg key 34 (KEY_BRIGHTNESS, Brightness) on channel 1 failed: expected 77, found 50" <<'EOF'
set 34 77
expect file 0 34 77
EOF
  must_fail "--profile bullet" 1 "expect file sensor1_0.cfg key 34 (KEY_BRIGHTNESS, Brightness) on channel 1 failed: expected no record of key 34, found 50" <<<"expect file 0 34 none"
  must_fail "--profile bullet" 2 "expect ialog on channel 1 failed: expected 34=61, found 34=60" <<'EOF'
set 34 60
expect ialog 34=61
EOF
  # A value that is set again is not applied again; the first set still is.
  must_fail "--profile bullet" 3 "expect ialog on channel 1 failed: expected no IA calls, found 34=60" <<'EOF'
set 34 60
set 34 60
expect ialog
EOF
  must_fail "--profile dual" 1 "expect video on channel 1 failed: expected 2384=1, found no notifications" <<<"expect video 2384=1"
  must_fail "--profile bullet" 3 "expect result on channel 1 failed: expected 0, found -34 (setParameters)" <<'EOF'
fail 34
set 34 11
expect result 0
EOF
  must_fail "--profile bullet" 2 "expect result on channel 1 failed: expected ok, found no library result (the previous command, echo, has none)" <<'EOF'
echo no library call
expect result ok
EOF
  must_fail "--profile bullet --strict" 2 "set 34 11: the library answered failure: -34 (setParameters) (--strict)" <<'EOF'
fail 34
set 34 11
EOF
  summary "1 failed (0 bad commands, 0 failed expectations, 1 library failure)"
  must_fail "--profile bullet --strict" 1 "scheme 99: the library answered failure: false (setParamScheme) (--strict)" <<<"scheme 99"
  must_fail "--profile bullet --strict" 1 "shutter set 999: the library answered failure: false (setShutterValue) (--strict)" <<<"shutter set 999"
  must_fail "--profile bullet --strict" 1 "restore 77777: the library answered failure: -1 (restore) (--strict)" <<<"restore 77777"
  must_fail "--profile bullet --strict" 2 "flush: the library answered failure: 507 (flush) (--strict)" <<'EOF'
set (8001,8)(8002,0)(8003,8)(8004,0)
flush
EOF
  # The same failures without --strict: results, and the script runs through.
  run --profile bullet --root "$work/lenient" -c "scheme 99; shutter set 999; restore 77777; echo reached"
  expect_status 0
  expect_line "[sim] reached"
  summary "3 library failures not counted without --strict"
  ;;
passing_scripts)
  # Every kind of expectation holding, two commands on a line, a comment that
  # holds a ';', and an expected failure under --strict.
  run_script bullet "$dir/expect.sim"
  summary "29 commands, 0 failed (0 bad commands, 0 failed expectations, 0 library failures and 1 checked by expect result)"
  expect_no_line "[sim] error:"
  ;;
reboot)
  # restart starts the simulated sensor from its profile again; --keep-sensor does not.
  run_script dual "$dir/reboot.sim"
  expect_line "restart: as a reboot"
  expect_line "restart: the simulated sensor keeps its state"
  summary "0 failed"
  ;;
bad_command_line)
  run --bogus
  expect_status 2
  expect_line "sensor-sim: The following argument was not expected: --bogus"
  expect_line "run sensor-sim --help for the options"
  run --root
  expect_status 2
  expect_line "sensor-sim: --root: 1 required DIR missing"
  run --root ""
  expect_status 2
  expect_line "an empty directory name"
  run -c "channels" --demo
  expect_status 2
  expect_line "-c excludes --demo"
  run --force -c "channels"
  expect_status 2
  expect_line "--force requires --demo"
  run --profile nosuch --root "$root" -c "channels"
  expect_status 2
  expect_line "no profile at"
  expect_line "profiles: bullet, dome, dual, fisheye, lpr"
  run --script "$work/none.sim"
  expect_status 2
  expect_line "cannot read script"
  run --help
  expect_status 0
  for option in --profile --root --script -c --keep-going --strict --demo --force --data "Exit status:"; do
    expect_line "$option"
  done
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
  run_script dual "$dir/night.sim"
  expect_line "expect scheme within 8 s on channel 1: holds (1)"
  # The thread's reads of the day/night state.
  expect_line "ch1 get     153"
  ;;
timed_switch_script)
  run_script bullet "$dir/timed.sim"
  expect_line "device time 20:00 (fixed)"
  summary "0 failed"
  ;;
warnings)
  # What the page would never send is taken by the library: the simulator
  # warns, and a warning does not fail the command, even under --strict.
  run --profile dual --strict --root "$root" \
      -c "set 77777 3; set 34 2147483647; set 16 3; set 34 60; channel 2; set 2337 77; channel 1; scheme 4; set 34 5; set 34 6 nosave"
  expect_status 0
  expect_line "[sim] warning: key 77777: no map entry and the style does not hold it; the library sends it to the IA library as command 77777"
  expect_line "[sim] warning: key 77777: the current scheme does not store it; the value is applied but not kept"
  expect_line "[sim] warning: key 34 (KEY_BRIGHTNESS, Brightness): 2147483647 is outside the style's range 0 to 100"
  expect_line "[sim] warning: key 16 (KEY_EXPOSE_MODE, ExposureMode): 3 is not among the style's options 0, 1, 2;"
  expect_line "[sim] warning: key 2337 (KEY_SATURATION): the current scheme does not store it"
  expect_line "[sim] warning: the factory set is current (scheme 4): the values are applied but not kept"
  # None for a value the page offers, none about storage for nosave.
  summary "0 failed (0 bad commands, 0 failed expectations, 0 library failures), 6 warnings"
  ;;
key_names)
  run --profile dual --strict --root "$root" \
      -c "set brightness 60; get KEY_BRIGHTNESS; set max_shutter 3; expect get MaxShutter 3; keys bright; channel 2; keys 8201; expect get PseudoColor 0; get nosuchkey"
  expect_status 1
  expect_line "set (34,60) on channel 1: ok"
  expect_line "get (34) on channel 1: (34,60)"
  expect_line "set (49,3) on channel 1: ok"
  expect_line "expect get 49 (KEY_MAX_SHUTTER, MaxShutter) on channel 1: holds (3)"
  grep -qE '^\[sim\] +34 +KEY_BRIGHTNESS +Brightness +doIaCmd +shown, 0 to 100$' "$out" || fail "keys lacks brightness"
  # The thermal channel's page offers the palettes its sensor supports.
  grep -qE '^\[sim\] +8201 +KEY_NONE_COLOR_MODE +PseudoColor +doIaCmd +shown, options 0, 1, 2, 3, 4$' "$out" ||
    fail "keys lacks the thermal palette"
  expect_line "[sim] error: -c:9: get: unknown key name \"nosuchkey\" (\"keys\" lists the names); usage: get (KEY,...) | get KEY..."
  ;;
debug_note)
  run --profile bullet --root "$root" -c "debug 6 0"
  expect_status 0
  expect_line "it stays in the root for later runs"
  run --profile bullet --root "$root" -c "debug off"
  expect_line "[sim] note: $root/tmp/Debug.sign sets debug level 6 (traces print above 5); \"debug off\" removes it"
  run --profile bullet --root "$root" -c "channels"
  expect_no_line "Debug.sign"
  ;;
unstored_schemes)
  # A root where a scheme file cannot be stored (a directory in its place):
  # the channel comes up and its status line says that it runs without
  # stored schemes.
  run --profile bullet --root "$root" -c "channels"
  expect_no_line "no stored schemes"
  rm -f "$cfg/sensor1_2.cfg"
  mkdir "$cfg/sensor1_2.cfg"
  run --profile bullet --root "$root" -c "channels"
  expect_status 0
  expect_line "no stored schemes: values are lost at a restart"
  ;;
control_characters)
  # Echoed input and quoted words show control characters as escapes.
  run --profile bullet --root "$root" -c "$(printf 'echo "a\033[31mb\tc"; bo\007gus')"
  expect_status 1
  expect_line '[sim] > echo "a\x1b[31mb\tc"'
  expect_line '[sim] a\x1b[31mb\tc'
  expect_line '[sim] error: -c:2: unknown command "bo\x07gus"'
  ! grep -q "$(printf '\033\\[31m')" "$out" || fail "a raw escape sequence reached the output"
  ;;
sample)
  # A sample script of data/scripts: its "# Run:" line names its profile.
  script=$4
  profile=$(sed -n 's/^# Run: sensor-sim --profile \([a-z]*\) .*/\1/p' "$script")
  [ -n "$profile" ] || fail "$script names no profile"
  run_script "${profile:-none}" "$script"
  summary "0 failed"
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
