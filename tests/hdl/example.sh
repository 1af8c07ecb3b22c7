#!/usr/bin/env bash
# The worked example under examples/hdl, as a designer runs it: `make hdl` in a copy of the
# examples, with rovan assembling uart_tx and the core of this tree, in GHDL and Icarus Verilog.
set -euo pipefail
rovan=$1 source=$2 out=$3
rm -rf "$out"
mkdir -p "$out"
cp -r "$source/examples" "$out/examples"
make -C "$out/examples" hdl ROVAN="$rovan" ROVAN_HDL="$source/hdl"
