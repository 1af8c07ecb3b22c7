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
try="Try 'rovan-run-firmware --help'."
expect 2 "rovan-run-firmware: option '--simulator' is needed
$try" prog.hex
expect 2 "rovan-run-firmware: option '--simulator' is ghdl, icarus or verilator, not 'modelsim'
$try" --simulator modelsim prog.hex
expect 2 "rovan-run-firmware: no image named
$try" --simulator icarus
expect 2 "rovan-run-firmware: one image only, but 'x.hex' follows 'prog.hex'
$try" --simulator icarus prog.hex x.hex
expect 2 "rovan-run-firmware: unknown option '--trace'
$try" --trace prog.hex
expect 2 "rovan-run-firmware: option '-n' needs a value
$try" --simulator icarus prog.hex -n
expect 2 "rovan-run-firmware: option '--stack-depth' needs a decimal number from 0 to 255, not '256'
$try" --simulator icarus --stack-depth 256 prog.hex
expect 2 "rovan-run-firmware: option '--timeout' needs a decimal number from 0 to 31622400, not '1.5'
$try" --simulator icarus --timeout 1.5 prog.hex
expect 2 "rovan-run-firmware: the name after '-i' is empty
$try" --simulator icarus -i '' prog.hex
expect 2 "rovan-run-firmware: option '--vcd-period' needs a whole number from 1 to 1000000 and a unit (fs, ps, ns, us, ms or s), such as 10ns, not '10'
$try" --simulator icarus --vcd-period 10 prog.hex
expect 2 "prog.hex: error: cannot write: the same file as the input 'prog.hex'" \
  --simulator icarus --vcd prog.hex prog.hex
expect 2 "missing.hex: error: cannot open: No such file or directory" \
  --simulator icarus missing.hex
expect 2 "bad.in:1: error: port '5' is not two hexadecimal digits" \
  --simulator icarus -i bad.in prog.hex
# A simulator that is not there: its name and the advice, not a crash.
status=0
ROVAN_HDL_CACHE=$PWD/cache PATH=/nonexistent "$firmware" --simulator icarus prog.hex \
  >out.txt 2>err.txt || status=$?
if [ "$status" -ne 2 ] || [ "$(cat err.txt)" != "rovan-run-firmware: iverilog was not found; is it installed?" ]; then
  echo "FAIL: no simulator on the path: status $status, stderr: $(cat err.txt)"
  failures=$((failures + 1))
fi
# Its installed name in the help and the version, the help in the tools' one style, and both
# refusing a standard output that cannot be written.
"$firmware" --version >version.txt
[ "$(cat version.txt)" = "rovan-run-firmware 1.10" ] ||
  { echo "FAIL: --version: $(cat version.txt)"; failures=$((failures + 1)); }
"$firmware" --help >help.txt
head -1 help.txt | grep -qx 'Usage: rovan-run-firmware --simulator NAME \[options\] IMAGE' &&
  grep -qx 'Options:' help.txt && grep -q '^      --timeout SECONDS ' help.txt &&
  grep -qx 'Exit status:' help.txt ||
  { echo "FAIL: --help"; failures=$((failures + 1)); }
for option in --help --version; do
  status=0
  "$firmware" $option >/dev/full 2>err.txt || status=$?
  if [ "$status" -ne 2 ] || ! grep -q '^rovan-run-firmware: standard output: No space left' err.txt; then
    echo "FAIL: $option into /dev/full: status $status, stderr: $(cat err.txt)"
    failures=$((failures + 1))
  fi
done
[ "$failures" -eq 0 ] && echo "PASS: run-firmware's usage and failures"
[ "$failures" -eq 0 ]
