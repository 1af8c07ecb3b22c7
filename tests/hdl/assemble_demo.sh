#!/usr/bin/env bash
# Assembles the shipped demo with the shipped templates in a fresh copy of examples/, so the
# hardware checks read what a designer following the quick start gets.
set -euo pipefail
rovan=$1 examples=$2 out=$3
rm -rf "$out"
mkdir -p "$out"
cp "$examples/demo.rvn" "$examples/ROM_form.coe" "$examples/ROM_form.vhd" "$out/"
cd "$out"
"$rovan" demo >console.txt
grep -q '^ROVAN successful\.$' console.txt
