#!/usr/bin/env bash
# man_examples.sh CMAKE BUILD SCRATCH EDITORS: installs BUILD into a scratch prefix and runs the
# EXAMPLES of every page in docs/man there, as a reader would type them with that prefix's bin on
# the PATH, in one scratch folder: commands as they stand, a makefile's rules through make, a
# filter script through a pipe, and the editor set-ups of rovan-lsp(1) compared with those of EDITORS
# (docs/editors.md), whose Neovim block the editor test runs.
set -euo pipefail
cmake=$1 build=$2 scratch=$3 editors=$4
pages=$(cd "$(dirname "$0")/../../docs/man" && pwd)
fail() {
  echo "FAIL: $*"
  exit 1
}
rm -rf "$scratch"
mkdir -p "$scratch/work"
"$cmake" --install "$build" --prefix "$scratch/prefix" >/dev/null
export PATH="$scratch/prefix/bin:$PATH" ROVAN_HDL_CACHE="$scratch/cache"
cd "$scratch/work"

# The blocks between .EX and .EE of a page's EXAMPLES section, as the reader sees them, one file
# each: PAGE.1, PAGE.2, ...
examples() {
  awk -v out="$scratch/$1" '
    /^\.SH / { in_section = ($0 ~ /^\.SH EXAMPLES/) }
    in_section && /^\.EX/ { n++; file = out "." n; printf "" > file; next }
    in_section && /^\.EE/ { file = ""; next }
    file != "" {
      gsub(/\\-/, "-"); gsub(/\\\(aq/, "\047"); gsub(/\\&/, ""); gsub(/\\e/, "\\")
      print >> file
    }' "$pages/$1.1"
}
for page in rovan rovan-dis rovan-run-firmware rovan-lsp; do
  examples "$page"
done
run() {
  echo "\$ $(cat "$1")"
  bash -e "$1" >"$1.out" 2>"$1.err" ||
    { cat "$1.out" "$1.err"; fail "the example of $(basename "$1") failed"; }
}

# rovan(1): the examples copied in and the demo assembled; the makefile's rules.
run "$scratch/rovan.1"
[ -f demo.hex ] && [ -d hdl ] || fail "rovan(1)'s first example did not copy the examples and assemble"

make -f "$scratch/rovan.2" uart_tx.hex >make.txt 2>&1 || { cat make.txt; fail "the rules of rovan(1) failed"; }
[ -f uart_tx.hex ] || fail "the rules of rovan(1) made no uart_tx.hex"

# rovan-dis(1): the round trip, then the filter script with the labels of this run.
run "$scratch/rovan-dis.1"
sed "s|/path/to/labels.txt|$PWD/labels.txt|" "$scratch/rovan-dis.2" >filter.sh
[ "$(printf '00\n' | sh filter.sh)" != "" ] || fail "the filter script of rovan-dis(1) printed nothing"

# rovan-run-firmware(1), on the program the rules above assembled: each run prints what
# rovan-sim would, and the second leaves the core's waveform.
for n in 1 2; do
  example="$scratch/rovan-run-firmware.$n"
  run "$example"
  [ "$(cat "$example.out")" = "$(cat uart_tx.expected)" ] ||
    fail "rovan-run-firmware(1)'s example $n does not print uart_tx.expected"
done
grep -q '^\$enddefinitions' core.vcd || fail "rovan-run-firmware(1)'s second example left no waveform"

# rovan-lsp(1): the same set-ups as docs/editors.md's, line for line.
for kind in lua toml; do
  awk -v kind="$kind" '$0 == "```" kind { inside = 1; next } /^```$/ && inside { exit } inside' \
    "$editors" >"editors.$kind"
done
cmp "$scratch/rovan-lsp.1" editors.lua || fail "rovan-lsp(1)'s Neovim block is not docs/editors.md's"
cmp "$scratch/rovan-lsp.2" editors.toml || fail "rovan-lsp(1)'s Helix block is not docs/editors.md's"
echo "PASS: the examples of every manual page run as they stand"
