#!/usr/bin/env bash
# Runs each example that has an expected output through the real executables: rovan assembles it
# with the shipped templates in a scratch folder, rovan-sim runs the .hex with its input file, and
# the output must match the expected one byte for byte.
set -euo pipefail
rovan=$1 sim=$2 examples=$3 out=$4
rm -rf "$out"
mkdir -p "$out"
cd "$out"
count=0
for expected in "$examples"/*.expected; do
  name=$(basename "$expected" .expected)
  cp "$examples/$name.rvn" "$examples/ROM_form.coe" "$examples/ROM_form.vhd" .
  "$rovan" "$name" >"$name.console"
  if ! grep -q '^ROVAN successful\.$' "$name.console"; then
    echo "$name: rovan did not assemble it:" >&2
    cat "$name.console" >&2
    exit 1
  fi
  input=()
  [ -f "$examples/$name.in" ] && input=(-i "$examples/$name.in")
  status=0
  "$sim" "$name.hex" "${input[@]}" >"$name.out" 2>"$name.err" || status=$?
  if [ "$status" -ne 0 ]; then
    echo "$name: rovan-sim ended with status $status:" >&2
    cat "$name.err" >&2
    exit 1
  fi
  if ! diff -u "$expected" "$name.out"; then
    echo "$name: output differs from $expected" >&2
    exit 1
  fi
  echo "$name: $(tail -n 1 "$name.err")"
  count=$((count + 1))
done
[ "$count" -gt 0 ] || { echo "no examples with an expected output in $examples" >&2; exit 1; }
