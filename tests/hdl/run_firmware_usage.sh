#!/usr/bin/env bash
# run-firmware's command line and the ways a run can fail before or around the simulator: each
# case must end with the exit status and the one line on standard error that rovan-sim's rules
# give, and print nothing on standard output.
set -euo pipefail
firmware=$1 out=$2
export ROVAN_HDL_CACHE=$out/cache
rm -rf "$out"
mkdir -p "$out"
cd "$out"
printf '0107\nE105\n8102\n' >prog.hex
printf 'in 5 11\n' >bad.in
failures=0
expect() {  # STATUS ERROR-LINE ARGUMENTS...
  local status=$1 line=$2 got=0
  shift 2
  "$firmware" "$@" >out.txt 2>err.txt || got=$?
  if [ "$got" -ne "$status" ] || [ "$(cat err.txt)" != "$line" ] || [ -s out.txt ]; then
    echo "FAIL: run-firmware $*: status $got, stderr: $(cat err.txt)"
    failures=$((failures + 1))
  fi
}
expect 2 "run-firmware: --simulator ghdl|icarus|verilator is needed; see run-firmware --help" \
  prog.hex
expect 2 "run-firmware: --simulator is ghdl, icarus or verilator, not 'modelsim'" \
  --simulator modelsim prog.hex
expect 2 "run-firmware: no image given; see run-firmware --help" --simulator icarus
expect 2 "run-firmware: one image only, but also 'x.hex' given" --simulator icarus prog.hex x.hex
expect 2 "run-firmware: unknown option --trace; see run-firmware --help" --trace prog.hex
expect 2 "run-firmware: option -n needs a value" --simulator icarus prog.hex -n
expect 2 "run-firmware: --stack-depth needs a number from 0 to 255, not '256'" \
  --simulator icarus --stack-depth 256 prog.hex
expect 2 "run-firmware: the name after --input is empty" --simulator icarus -i '' prog.hex
expect 2 "missing.hex: error: cannot open: No such file or directory" \
  --simulator icarus missing.hex
expect 2 "bad.in:1: error: port '5' is not two hexadecimal digits" \
  --simulator icarus -i bad.in prog.hex
# A simulator that is not there: its name and the advice, not a crash.
status=0
ROVAN_HDL_CACHE=$PWD/cache PATH=/nonexistent "$firmware" --simulator icarus prog.hex \
  >out.txt 2>err.txt || status=$?
if [ "$status" -ne 2 ] || [ "$(cat err.txt)" != "run-firmware: iverilog was not found; is it installed?" ]; then
  echo "FAIL: no simulator on the path: status $status, stderr: $(cat err.txt)"
  failures=$((failures + 1))
fi
"$firmware" --version >version.txt
[ "$(cat version.txt)" = "run-firmware 1.10" ] || { echo "FAIL: --version"; failures=$((failures + 1)); }
"$firmware" --help | grep -q '^usage: run-firmware --simulator' ||
  { echo "FAIL: --help"; failures=$((failures + 1)); }
[ "$failures" -eq 0 ] && echo "PASS: run-firmware's usage and failures"
[ "$failures" -eq 0 ]
