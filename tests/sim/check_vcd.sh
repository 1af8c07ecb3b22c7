#!/usr/bin/env bash
# A wave tool reads the dump rovan-sim writes: vcd2fst must convert it without a word of
# complaint. Exit 77 (skipped) when vcd2fst is missing.
set -euo pipefail
sim=$1 out=$2
command -v vcd2fst >/dev/null || { echo "vcd2fst not installed (Debian package gtkwave)"; exit 77; }
rm -rf "$out"
mkdir -p "$out"
cd "$out"
# LOAD s0, 48 / ENABLE INTERRUPT / OUTPUT s0, 02 / JUMP 03, and RETURNI DISABLE at FF.
{
  printf '0048\n8030\nE002\n8103\n'
  for ((i = 4; i < 255; i++)); do printf '0000\n'; done
  printf '80D0\n'
} >prog.hex
printf 'interrupt 100\n' >prog.in
"$sim" prog.hex -i prog.in --vcd run.vcd >out.txt 2>err.txt
grep -q '^stop: halted at cycle 104: PC 03 ' err.txt || { cat err.txt; exit 1; }
vcd2fst run.vcd run.fst >convert.txt 2>&1 || { cat convert.txt; exit 1; }
if [ -s convert.txt ]; then
  echo "vcd2fst complained:"
  cat convert.txt
  exit 1
fi
[ -s run.fst ] || { echo "vcd2fst wrote no waveform"; exit 1; }
echo "vcd2fst converted $(wc -c <run.vcd) bytes of dump"
