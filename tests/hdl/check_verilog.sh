#!/usr/bin/env bash
# check_verilog.sh FOLDER [NAME]: Icarus Verilog loads FOLDER/NAME.hex (NAME defaults to demo)
# with $readmemh and checks all 256 words, and no more, against FOLDER/NAME.dec.
# Exit 77 (skipped) when Icarus Verilog is not installed.
set -euo pipefail

if [ $# -lt 1 ]; then
  echo "usage: $0 FOLDER [NAME]" >&2
  exit 2
fi
folder=$(cd "$1" && pwd)
name=${2:-demo}
for tool in iverilog vvp; do
  if ! command -v $tool >/dev/null 2>&1; then
    echo "SKIPPED: $tool is not installed (Debian package iverilog), so the word lists cannot be checked"
    exit 77
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# vvp exits 0 even after \$finish(1): every failure is a \$fatal, and the verdict line is read too.
cat >"$work/word_bench.v" <<VERILOG
module word_bench;
  reg [15:0] memory [0:255];
  integer dec_file, i, value, count;
  initial begin
    // A file of more or fewer words draws a warning, which fails the check below.
    \$readmemh("${folder}/${name}.hex", memory, 0, 255);
    dec_file = \$fopen("${folder}/${name}.dec", "r");
    if (dec_file == 0)
      \$fatal(1, "cannot open the dec file");
    for (i = 0; i < 256; i = i + 1) begin
      if (^memory[i] === 1'bx)
        \$fatal(1, "hex word %0d is missing or not hexadecimal", i);
      count = \$fscanf(dec_file, "%d", value);
      if (count != 1)
        \$fatal(1, "dec file ends before line %0d", i);
      if (value !== {16'b0, memory[i]})
        \$fatal(1, "address %0d: hex %h, dec %0d", i, memory[i], value);
    end
    count = \$fscanf(dec_file, "%d", value);
    if (count == 1)
      \$fatal(1, "dec file holds more than 256 values");
    \$display("WORD BENCH VERDICT: all 256 words match");
    \$finish;
  end
endmodule
VERILOG

iverilog -g2012 -o "$work/word_bench" "$work/word_bench.v"
output=$(vvp -n "$work/word_bench" 2>&1) || {
  echo "$output"
  echo "FAIL: the simulation stopped"
  exit 1
}
echo "$output"
if grep -qi "warning" <<<"$output"; then
  echo "FAIL: \$readmemh did not find exactly 256 words"
  exit 1
fi
if ! grep -q "WORD BENCH VERDICT: all 256 words match" <<<"$output"; then
  echo "FAIL: the simulation gave no verdict"
  exit 1
fi
echo "PASS: $name.hex and $name.dec hold the same 256 words"
