#!/usr/bin/env bash
# rovan-run-firmware --vcd against rovan-sim --vcd on generated programs (tests/hdl/agreement's
# generator): the same timescale, signals and widths, and the same values at every instruction
# boundary (compare_vcd.py); the core's ports and clk in the scope core. Most cases in Icarus, a
# few in GHDL and Verilator. The testbenches are built afresh, and neither their build nor any run
# may draw a warning from a simulator.
set -euo pipefail
firmware=$1 sim=$2 generator=$3 out=$4 cases=${5:-30}
here=$(cd "$(dirname "$0")" && pwd)
export ROVAN_HDL_CACHE=$out/cache
rm -rf "$out"
mkdir -p "$out"
cd "$out"
"$generator" . 5000 "$cases"
failures=0
number=0
for args in case-*.args; do
  stem=${args%.args}
  case $((number % 10)) in
    3) simulator=ghdl ;;
    7) simulator=verilator ;;
    *) simulator=icarus ;;
  esac
  period=$([ $((number % 4)) -eq 0 ] && echo 1ns || echo 10ns)
  number=$((number + 1))
  read -r -a arguments <"$args"
  arguments+=(-i "$stem.in" --vcd-period "$period" "$stem.hex")
  # With --trace rovan-sim reports every boundary; without it, a waiting loop it skips over drops
  # an irq_pending that rises inside it from the dump.
  "$sim" --trace "${arguments[@]}" --vcd "$stem.sim.vcd" >/dev/null 2>&1 || true
  if ! "$firmware" --simulator "$simulator" "${arguments[@]}" --vcd "$stem.core.vcd" \
    >/dev/null 2>"$stem.err"; then
    [ -s "$stem.core.vcd" ] || { echo "FAIL: $stem in $simulator: no dump: $(cat "$stem.err")"
      failures=$((failures + 1)); continue; }
  fi
  if grep -q ': note: ' "$stem.err"; then
    echo "FAIL: $stem in $simulator: $(grep ': note: ' "$stem.err")"
    failures=$((failures + 1))
  fi
  "$here/compare_vcd.py" "$stem.sim.vcd" "$stem.core.vcd" "${period%ns}" ||
    { echo "FAIL: $stem in $simulator, --vcd-period $period"; failures=$((failures + 1)); }
done
for log in cache/*/build.log; do
  if grep -qi 'warning' "$log"; then
    echo "FAIL: a warning in building a testbench ($log):"
    grep -i 'warning' "$log" | head -5
    failures=$((failures + 1))
  fi
done
# The core's own ports and clk, in the scope core inside rovan.
for port in 'clk $end' 'reset $end' 'address [7:0]' 'instruction [15:0]' 'io_port [7:0]' \
  'io_in [7:0]' 'io_read $end' 'io_out [7:0]' 'io_write $end' 'irq $end' 'irq_ack $end' \
  'fault $end'; do
  grep -qF " $port" case-005000.core.vcd ||
    { echo "FAIL: no '$port' in the core's dump"; failures=$((failures + 1)); }
done
grep -q '^\$scope module core \$end$' case-005000.core.vcd ||
  { echo "FAIL: no scope core"; failures=$((failures + 1)); }
[ "$failures" -eq 0 ] && echo "PASS: the core's dump agrees with rovan-sim's on $number programs"
[ "$failures" -eq 0 ]
